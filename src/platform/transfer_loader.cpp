// Opens the transfer module on first use: beside the executable, or in ../lib/tavomi/ of an
// installation. Without it, transfers and archives fail with the loader's reason.
#include "platform/transfer_module.h"

#include <climits>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace tavomi {

namespace {

// The result of the single load attempt: api is set on success; otherwise error holds the reason
// that every fallback call reports.
struct Loaded {
    const TransferModuleApi* api = nullptr;
    std::string error;
};

const Loaded& loaded() {
    // The function-local static runs this search once, on the first call, and later calls return
    // the same result, so a failed load is not retried during the run.
    static const Loaded module = [] {
        Loaded l;
        char buffer[PATH_MAX];
        // readlink does not end the text with a NUL, so n gives its length; when it fails, folder
        // stays empty and both candidates become paths relative to the working directory.
        ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        std::string folder;
        if (n > 0) {
            std::string path(buffer, static_cast<size_t>(n));
            // The folder keeps its trailing slash, so /opt/tavomi/bin/tavomi gives
            // /opt/tavomi/bin/.
            folder = path.substr(0, path.rfind('/') + 1);
        }
        std::vector<std::string> candidates = {folder + kTransferModuleFileName,
                                               folder + "../lib/tavomi/" + kTransferModuleFileName};
        for (const std::string& path : candidates) {
            // A missing file moves on to the next candidate, but a file that exists and fails to
            // open ends the search with that failure.
            if (::access(path.c_str(), F_OK) != 0) continue;
            // RTLD_NOW resolves every symbol now, so a module with missing dependencies fails here
            // instead of in the middle of a transfer.
            void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char* e = ::dlerror();
                l.error = e ? e : path;
                return l;
            }
            using Entry = const TransferModuleApi* (*)();
            auto entry = reinterpret_cast<Entry>(::dlsym(handle, kTransferModuleEntryName));
            const TransferModuleApi* api = entry ? entry() : nullptr;
            // The ABI number rejects a module whose function table may have a different layout.
            if (!api || api->abi != kTransferModuleAbi) {
                l.error = path + ": made for another tavomi";
                return l;
            }
            l.api = api;
            return l;
        }
        l.error = std::string(kTransferModuleFileName) + " not found";
        return l;
    }();
    return module;
}

// Used when the module did not load: each fetch fails as a transfer fault carrying the loader's
// reason.
class MissingHttp : public HttpClient {
  public:
    HttpResult fetch(const HttpRequest&, const HttpCallbacks&) override {
        HttpResult r;
        r.fault = HttpFault::Transfer;
        r.detail = loaded().error;
        return r;
    }
};

class MissingArchives : public ArchiveBackend {
  public:
    // No format is recognised, and compress and extract fail with error -1 and the loader's
    // reason.
    ArchiveFormat detect(const std::string&) override { return ArchiveFormat::Unknown; }
    ArchiveResult compress(const CompressRequest&) override { return missing(); }
    ArchiveResult extract(const ExtractRequest&) override { return missing(); }

  private:
    static ArchiveResult missing() {
        ArchiveResult r;
        r.ok = false;
        r.error = -1;
        r.description = loaded().error;
        return r;
    }
};

} // namespace

// The first call here or in makeArchiveBackend triggers the one load.
std::unique_ptr<HttpClient> makeCurlHttpClient() {
    if (const TransferModuleApi* api = loaded().api) return api->makeHttpClient();
    return std::make_unique<MissingHttp>();
}

std::unique_ptr<ArchiveBackend> makeArchiveBackend() {
    if (const TransferModuleApi* api = loaded().api) return api->makeArchiveBackend();
    return std::make_unique<MissingArchives>();
}

} // namespace tavomi

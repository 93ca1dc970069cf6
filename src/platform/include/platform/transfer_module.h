// The transfer module: libcurl, libarchive and libgcab are mapped only when a program first
// downloads or touches an archive, so every other program starts without them.
#pragma once

#include "platform/archive.h"
#include "platform/http.h"

#include <memory>

namespace tavomi {

struct TransferModuleApi {
    int abi;
    std::unique_ptr<HttpClient> (*makeHttpClient)();
    std::unique_ptr<ArchiveBackend> (*makeArchiveBackend)();
};

constexpr int kTransferModuleAbi = 1;
constexpr char kTransferModuleFileName[] = "libtavomi_transfer.so";
constexpr char kTransferModuleEntryName[] = "tavomi_transfer_module";

// The module's own implementations (inside the module only).
std::unique_ptr<HttpClient> makeCurlHttpClientInModule();
std::unique_ptr<ArchiveBackend> makeLibarchiveBackendInModule();

} // namespace tavomi

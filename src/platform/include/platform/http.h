// Fetching an http or https address: one request, the body handed over as it arrives.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tavomi {

struct HttpRequest {
    std::string url;
    bool post = false;
    std::string body;        // POST only
    std::string contentType; // POST only
    bool http10 = false;
};

enum class HttpFault {
    None,
    CannotOpen, // no connection, a refused scheme (also on a redirect), TLS not verified
    Status,     // the server answered 400 or above; nothing of the body was handed over
    Aborted,    // the caller's idle or body function asked to stop
    Transfer,   // cut short, silent too long, or another fault after the connection
};

struct HttpResult {
    HttpFault fault = HttpFault::None;
    long status = 0;
    std::string contentType; // the answer's Content-Type header
    std::string detail;      // the client library's description of a fault
};

struct HttpCallbacks {
    // Before the first block of the body: its length, or -1 when the server gave none.
    std::function<void(long long length)> start;
    // Each block of the body; false stops the transfer.
    std::function<bool(const char* data, size_t size)> body;
    // Called about every 10 ms while waiting; false stops the transfer.
    std::function<bool()> idle;
};

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // Only http and https are opened, on redirects too (at most 10); TLS is verified; the
    // proxy variables of the environment are honoured; caches are bypassed. A connection must
    // be made within 30 s, and a body silent for 60 s is a transfer fault.
    virtual HttpResult fetch(const HttpRequest& request, const HttpCallbacks& callbacks) = 0;
};

std::unique_ptr<HttpClient> makeCurlHttpClient();

} // namespace tavomi

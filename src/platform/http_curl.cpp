/*
 * Fetches one HTTP or HTTPS URL per call through libcurl's multi interface, so the caller's idle
 * callback runs between short polls and can cancel. The body is streamed: onBody reads the status
 * on its first call, calls start once with the expected length, then hands each chunk to body.
 * After the loop, the Transfer flags and the libcurl result become one HttpFault, with aborts
 * taking precedence over bad statuses and both over transport errors.
 */
#include "platform/http.h"
#include "platform/transfer_module.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>

namespace tavomi {

namespace {

// A transfer slower than one byte per second for kSilentSeconds is cut off, and each poll waits at
// most kPollMs.
constexpr long kConnectSeconds = 30;
constexpr long kSilentSeconds = 60;
constexpr long kMaxRedirects = 10;
constexpr int kPollMs = 10;

// State shared between fetch and onBody through CURLOPT_WRITEDATA; it lives on fetch's stack until
// the handles are cleaned up.
struct Transfer {
    CURL* easy = nullptr;
    const HttpCallbacks* callbacks = nullptr;
    HttpResult* result = nullptr;
    bool started = false;
    bool aborted = false;
    bool badStatus = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // A status of 400 or more ends the transfer before start is called, so an error page never
    // reaches body; the length is -1 when the server sent none.
    if (!t->started) {
        t->started = true;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->result->status);
        if (t->result->status >= 400) {
            t->badStatus = true;
            return CURL_WRITEFUNC_ERROR;
        }
        curl_off_t length = -1;
        curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (t->callbacks->start) t->callbacks->start(length);
    }
    // CURL_WRITEFUNC_ERROR makes libcurl stop with a write error; the flags set here let fetch
    // report Aborted or Status instead.
    if (n > 0 && t->callbacks->body && !t->callbacks->body(data, n)) {
        t->aborted = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return n;
}

class CurlHttpClient : public HttpClient {
  public:
    HttpResult fetch(const HttpRequest& request, const HttpCallbacks& callbacks) override {
        static std::once_flag once;
        // Global setup runs once per process, even when several threads fetch at once.
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        HttpResult result;
        CURL* easy = curl_easy_init();
        CURLM* multi = curl_multi_init();
        if (!easy || !multi) {
            if (easy) curl_easy_cleanup(easy);
            if (multi) curl_multi_cleanup(multi);
            result.fault = HttpFault::Transfer;
            result.detail = "libcurl could not start";
            return result;
        }
        Transfer t{easy, &callbacks, &result};
        char error[CURL_ERROR_SIZE] = "";
        curl_slist* headers = nullptr;
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
        headers = curl_slist_append(headers, "Pragma: no-cache");
        if (request.post)
            headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).c_str());
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        // Only http and https are allowed, for the first request and for every redirect.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kSilentSeconds);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // Timeouts work without signals, which libcurl needs when used from more than one thread.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "tavomi");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
        // Large reads: fewer trips through the loop and the write callback.
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
        if (request.post) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size()));
            // libcurl reads the body from the request's own storage, which stays alive for the
            // whole call.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        }
        if (request.http10) curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
        curl_multi_add_handle(multi, easy);

        CURLcode code = CURLE_OK;
        bool done = false;
        while (!done) {
            int running = 0;
            CURLMcode mc = curl_multi_perform(multi, &running);
            // A failure of the multi handle itself is reported as a receive error carrying the
            // multi error text.
            if (mc != CURLM_OK) {
                code = CURLE_RECV_ERROR;
                std::snprintf(error, sizeof error, "%s", curl_multi_strerror(mc));
                break;
            }
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
                if (m->msg == CURLMSG_DONE) {
                    code = m->data.result;
                    done = true;
                }
            }
            // running == 0 without a done message also ends the loop, leaving code as it was.
            if (done || running == 0) break;
            // The idle callback returning false cancels the transfer, and it is reported as
            // Aborted.
            if (callbacks.idle && !callbacks.idle()) {
                t.aborted = true;
                break;
            }
            curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
        }

        if (!t.started && !t.aborted && code == CURLE_OK) {
            // An answer without a body: its status still counts, and an empty body starts.
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
            if (result.status >= 400) {
                t.badStatus = true;
            } else if (callbacks.start) {
                callbacks.start(0);
            }
        }
        // The content type is recorded whatever the outcome, when libcurl has one.
        char* type = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            result.contentType = type;
        if (t.aborted) {
            result.fault = HttpFault::Aborted;
        } else if (t.badStatus) {
            result.fault = HttpFault::Status;
        } else if (code != CURLE_OK) {
            result.detail = error[0] ? error : curl_easy_strerror(code);
            long connected = 0;
            // The response code stays 0 when no answer header was received.
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &connected);
            switch (code) {
            case CURLE_UNSUPPORTED_PROTOCOL:
            case CURLE_URL_MALFORMAT:
            case CURLE_COULDNT_RESOLVE_PROXY:
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_CONNECT:
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_SSL_CERTPROBLEM:
            case CURLE_SSL_CACERT_BADFILE:
            case CURLE_TOO_MANY_REDIRECTS:
                result.fault = HttpFault::CannotOpen;
                break;
            case CURLE_OPERATION_TIMEDOUT:
                // Before any answer the connection was never made; after, the body fell silent.
                result.fault = connected == 0 ? HttpFault::CannotOpen : HttpFault::Transfer;
                break;
            default:
                result.fault = HttpFault::Transfer;
            }
        }
        // The easy handle leaves the multi handle before either is freed, and the header list is
        // freed only after the transfer is over.
        curl_multi_remove_handle(multi, easy);
        curl_slist_free_all(headers);
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
        return result;
    }
};

} // namespace

std::unique_ptr<HttpClient> makeCurlHttpClientInModule() {
    return std::make_unique<CurlHttpClient>();
}

} // namespace tavomi

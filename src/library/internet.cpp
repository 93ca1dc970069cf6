// Built-in family: downloading from http and https addresses into files or values, and
// posting form data. Addresses of other schemes belong to a plug-in part named FTP.
#include "library/internet.h"

#include "core/arrays.h"
#include "library/common.h"
#include "library/encoding_args.h"
#include "library/encoding_codecs.h"
#include "library/encoding_forms.h"
#include "library/families.h"
#include "library/fileio.h"
#include "library/fileops.h"
#include "library/store_guard.h"
#include "library/table_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavomi {

namespace {

constexpr size_t kProgressStep = 4096;
// A body kept in memory as a value is refused beyond what a file read would allow.
constexpr size_t kMaxBodyInMemory = kMaxReadBytes;

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool hasHttpScheme(const Text& url) {
    std::string u = lowerAscii(toUtf8(url.substr(0, 8)));
    return u.rfind("http://", 0) == 0 || u.rfind("https://", 0) == 0;
}

// Makes a libcurl client on the first call only when no client was set beforehand; a client
// already placed in the state is used as it is, and ownClient keeps the one made here alive for
// the program's run.
HttpClient& clientOf(Interp& in) {
    InternetState& s = in.familyState<InternetState>();
    if (!s.client) {
        s.ownClient = makeCurlHttpClient();
        s.client = s.ownClient.get();
    }
    return *s.client;
}

// The progress procedure: before the first block, then after every further 4096 bytes.
struct Progress {
    Interp& in;
    // Stays -1 until the transfer starts; an unknown or zero length turns off every report and
    // block splitting.
    long long length = -1;
    // done counts the bytes handed over so far; reported is the value of done at the last report,
    // so the next report waits for 4096 more.
    size_t done = 0, reported = 0;
    bool any = false;

    // The percentage uses integer division: 8192 of 20000 bytes gives 819200 / 20000 = 40, and the
    // procedure receives "40,8192,20000".
    void report() {
        FileOpsState& f = in.familyState<FileOpsState>();
        if (f.progressProcedure.empty() || length <= 0) return;
        long long percent = static_cast<long long>(done) * 100 / length;
        Text args = formatNumber(static_cast<double>(percent)) + u"," +
                    formatNumber(static_cast<double>(done)) + u"," +
                    formatNumber(static_cast<double>(length));
        Text procedure = f.progressProcedure;
        in.callProcedure(procedure, args, true, nullptr);
        reported = done;
    }
    // Clearing the abort flag before the first report keeps a 中止 left from an earlier transfer
    // from ending this one.
    void started(long long len) {
        length = len;
        in.familyState<FileOpsState>().abort = false;
        report();
    }
    // Hands the body over in blocks of at most 4096 bytes, reporting after each further 4096;
    // false once 中止 or the stop flag ends the transfer.
    template <class Take> bool blocks(const char* data, size_t size, Take take) {
        if (length <= 0 || in.familyState<FileOpsState>().progressProcedure.empty()) {
            // Nobody is told about blocks: the whole piece at once.
            if (!take(data, size)) return false;
            done += size;
            return goOn();
        }
        // A 10000-byte piece goes as 4096, 4096 and 1808 bytes; reports follow the first two (done
        // reaches 4096, then 8192), not the third, since 10000 is below 8192 + 4096.
        for (size_t off = 0; off < size;) {
            size_t n = std::min(kProgressStep, size - off);
            if (!take(data + off, n)) return false;
            off += n;
            done += n;
            if (done >= reported + kProgressStep) report();
            if (!goOn()) return false;
        }
        return true;
    }
    // Window events (a button or timer running 中止) every 10 ms while data flows or waits.
    double lastEvents = -1e300;
    void events() {
        // Without a clock, now is 0 and the check below is skipped, so events are delivered on
        // every call.
        double now = in.platform.clock ? in.platform.clock->monotonicMs() : 0;
        if (in.platform.clock && now - lastEvents < 10) return;
        lastEvents = now;
        in.deliverEvents();
    }
    // 中止 or the stop flag ends the transfer.
    bool goOn() {
        FileOpsState& f = in.familyState<FileOpsState>();
        return !in.pollStop() && !f.abort;
    }
};

// The reports of a failed transfer; 中止 ends quietly with the abort flag cleared.
void reportFault(Interp& in, const HttpResult& r, const Text& url) {
    // Error numbers: 801 cannot open, 802 for status 404, 803 for any other status (shown as the
    // number), 999 for a transfer failure with its detail; None and Aborted raise nothing.
    switch (r.fault) {
    case HttpFault::None:
        break;
    case HttpFault::CannotOpen:
        in.raiseError(801, kIconError, url);
        break;
    case HttpFault::Status:
        if (r.status == 404)
            in.raiseError(802, kIconError, url);
        else
            in.raiseError(803, kIconWarning, formatNumber(static_cast<double>(r.status)));
        break;
    case HttpFault::Aborted:
        in.familyState<FileOpsState>().abort = false;
        break;
    case HttpFault::Transfer:
        in.raiseError(999, kIconWarning, fromUtf8(r.detail));
        break;
    }
}

bool isSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

// stat follows symbolic links, so a link to a folder counts as a folder.
bool isFolderPath(const Text& path) {
    struct stat sb {};
    std::string p = systemPath(path);
    return !p.empty() && ::stat(p.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

// ダウンロード: the body goes to a temporary file beside the destination, renamed over it only
// when the whole body arrived, so a failed transfer leaves the old file as it was.
void cmdDownload(Interp& in, Statement& st) {
    Text url = in.evaluate(st.object);
    // Other schemes go to the program's FTP part; plug-in parts do not exist, so nothing does.
    if (!hasHttpScheme(url)) return;
    if (!in.checkProtection(1)) return;
    Text dest = in.evaluate(st.target);
    if (dest.empty() || isSeparator(dest.back()) || isFolderPath(dest)) {
        Text name;
        if (!fileNameOfAddress(toUtf8(url), name)) {
            in.raiseError(41, kIconError, u"ファイル名");
            return;
        }
        if (!dest.empty() && !isSeparator(dest.back())) dest += u'/';
        dest += name;
    }
    // A NUL would cut the path handed to the system calls short, so such a destination is refused.
    if (dest.find(u'\0') != Text::npos) {
        in.raiseError(203, kIconError, dest);
        return;
    }
    std::string path = systemPath(dest);
    if (refusedForStore(in, path, StoreAccess::Write)) return;
    size_t slash = path.rfind('/');
    // The temporary file goes in the destination's own folder so the final rename stays within one
    // file system; with no slash it is the current folder.
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string temp = folder + (folder.back() == '/' ? "" : "/") + ".tavomi-download-XXXXXX";
    // mkostemp replaces the XXXXXX in place, creating the file with mode 0600; O_CLOEXEC keeps the
    // descriptor out of child processes.
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        in.raiseError(203, kIconError, dest + u"\r\n" + fromUtf8(std::strerror(errno)));
        return;
    }
    Progress progress{in};
    bool writeFailed = false;
    int writeError = 0;
    HttpCallbacks cb;
    cb.start = [&](long long length) { progress.started(length); };
    cb.body = [&](const char* data, size_t size) {
        return progress.blocks(data, size, [&](const char* p, size_t n) {
            size_t off = 0;
            while (off < n) {
                // Interrupted writes are retried and short writes continue at the new offset; a
                // write of zero bytes also counts as a failure, with errno kept for the message.
                ssize_t w = ::write(fd, p + off, n - off);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    writeFailed = true;
                    writeError = errno;
                    return false;
                }
                off += static_cast<size_t>(w);
            }
            return true;
        });
    };
    // Called while the transfer waits; returning false ends it.
    cb.idle = [&] {
        progress.events();
        return progress.goOn();
    };
    HttpRequest request;
    request.url = toUtf8(url);
    HttpResult r = clientOf(in).fetch(request, cb);
    bool ok = r.fault == HttpFault::None && !writeFailed;
    if (ok) {
        // umask can only be read by setting it, so it is set and put straight back; with umask 022
        // the finished file gets 0644 instead of mkostemp's 0600.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    // A failing close can report a write that did not reach the file, but it only matters when
    // everything else succeeded.
    if (::close(fd) != 0 && ok) {
        ok = false;
        writeFailed = true;
        writeError = errno;
    }
    // rename replaces the destination in one step, so readers see either the old file or the whole
    // new one.
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        writeFailed = true;
        writeError = errno;
    }
    if (ok) return;
    ::unlink(temp.c_str());
    if (writeFailed) {
        // A local write failure is reported in place of the fetch's fault, and the abort flag is
        // cleared along with it.
        in.familyState<FileOpsState>().abort = false;
        in.raiseError(203, kIconError, dest + u"\r\n" + fromUtf8(std::strerror(writeError)));
        return;
    }
    reportFault(in, r, url);
}

void cmdUpload(Interp&, Statement&) {
    // Uploads go to the program's FTP part only; without plug-in parts there is none.
}

// The body in memory; empty after a fault (reported) or 中止.
bool fetchBody(Interp& in, const HttpRequest& request, const Text& shownUrl, std::string& body,
               std::string& contentType) {
    Progress progress{in};
    bool tooLarge = false;
    HttpCallbacks cb;
    cb.start = [&](long long length) { progress.started(length); };
    cb.body = [&](const char* data, size_t size) {
        // The limit is checked before appending, so the body never grows past kMaxBodyInMemory;
        // refusing the piece ends the fetch.
        if (body.size() + size > kMaxBodyInMemory) {
            tooLarge = true;
            return false;
        }
        return progress.blocks(data, size, [&](const char* p, size_t n) {
            body.append(p, n);
            return true;
        });
    };
    cb.idle = [&] {
        progress.events();
        return progress.goOn();
    };
    HttpResult r = clientOf(in).fetch(request, cb);
    // tooLarge is tested before the fetch's fault because refusing a piece makes the fetch fail
    // too, and only the size message should show.
    if (tooLarge) {
        in.familyState<FileOpsState>().abort = false;
        in.raiseError(999, kIconWarning, u"受信したデータが大きすぎます。");
        body.clear();
        return false;
    }
    if (r.fault != HttpFault::None) {
        reportFault(in, r, shownUrl);
        body.clear();
        return false;
    }
    // contentType is written only on success; after a failure it keeps what the caller passed.
    contentType = r.contentType;
    return true;
}

// A CR not followed by LF at the first line end: every CR becomes CR LF.
Text normaliseCarriageReturns(Text text) {
    // Only the first CR decides: for "a\rb\r\n" it is not followed by LF, so every CR gains one,
    // giving "a\r\nb\r\n\n"; text whose first CR is followed by LF is returned unchanged.
    size_t cr = text.find(u'\r');
    if (cr == Text::npos) return text;
    size_t lf = text.find(u'\n');
    if (lf == cr + 1) return text;
    Text out;
    out.reserve(text.size() + text.size() / 16);
    for (char16_t c : text) {
        out += c;
        if (c == u'\r') out += u'\n';
    }
    return out;
}

Text fnHttpDownload(Interp& in, const Text& args) {
    std::vector<Text> raw = argPieces(args);
    // Padding to four pieces makes missing arguments empty; they are evaluated in the order
    // address, post data, content type, encoding, not in argument order.
    raw.resize(std::max<size_t>(raw.size(), 4));
    Text url = in.evaluate(raw[0]);
    Text postData = raw[2].empty() ? Text() : in.evaluate(raw[2]);
    Text contentType = raw[3].empty() ? Text() : in.evaluate(raw[3]);
    Text encodingText = raw[1].empty() ? Text() : in.evaluate(raw[1]);

    HttpRequest request;
    // Without post data the request is a plain GET, and only http and https addresses are accepted
    // (error 801 otherwise).
    if (postData.empty()) {
        if (!hasHttpScheme(url)) {
            in.raiseError(801, kIconError, url);
            return Text();
        }
        request.url = toUtf8(url);
    } else {
        // The address's own scheme, host and port; without a scheme it is http.
        Text rest = url, scheme = u"http://";
        std::string lower = lowerAscii(toUtf8(url.substr(0, 8)));
        if (lower.rfind("http://", 0) == 0) {
            rest = url.substr(7);
        } else if (lower.rfind("https://", 0) == 0) {
            rest = url.substr(8);
            scheme = u"https://";
        }
        if (rest.find(u'/') == Text::npos) {
            in.raiseError(41, kIconError, u"アドレス");
            return Text();
        }
        request.url = toUtf8(scheme + rest);
        request.post = true;
        request.http10 = true;
        Text data = postData;
        // With no content type given, every cell of every row is unescaped and the cells are
        // joined with "&" as form data.
        if (contentType.empty()) {
            contentType = u"application/x-www-form-urlencoded";
            Text joined;
            bool first = true;
            for (const Text& row : splitRows(postData))
                for (const Text& cell : splitCells(row)) {
                    if (!first) joined += u'&';
                    joined += unescapeElement(cell);
                    first = false;
                }
            data = joined;
        }
        request.contentType = toUtf8(contentType);
        // A CR or LF turned into a space keeps a given content type from adding header lines.
        for (char& c : request.contentType)
            if (c == '\r' || c == '\n') c = ' '; // one header line only
        request.body = encodeCodePage(data, in.codePage);
    }

    std::string body, answerType;
    if (!fetchBody(in, request, url, body, answerType)) return Text();

    Text text;
    // An explicit encoding is used as given: a byte list returns at once without CR handling, and
    // Shift-JIS decodes with the program's code page. Without one, the page's own declaration
    // decides and Shift-JIS decodes as CP932.
    if (!trimBlanks(encodingText).empty()) {
        int encoding = encodingArgument(in, raw[1]);
        if (encoding == kEncByteList) return formatByteList(body);
        if (encoding == kEncAuto) encoding = detectEncoding(body);
        text = encoding == kEncShiftJis ? decodeCodePage(body, in.codePage)
                                        : decodeWith(body, encoding, in.codePage);
    } else {
        int encoding = declaredEncoding(body, answerType);
        text =
            encoding == kEncShiftJis ? decodeCp932(body) : decodeWith(body, encoding, in.codePage);
    }
    return normaliseCarriageReturns(text);
}

constexpr CommandBinding kCommands[] = {
    {u"ダウンロード", cmdDownload, nullptr, 0},
    {u"アップロード", cmdUpload, nullptr, 0},
};

constexpr FunctionBinding kFunctions[] = {
    {u"ＨＴＴＰでダウンロード", fnHttpDownload, nullptr, 1},
};

// -1 marks a character that is no hexadecimal digit; fileNameOfAddress then keeps the "%" as it
// is.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Matches substrings, so "x-euc-jp" counts as EUC-JP; any other charset, including "iso-8859-1",
// falls to Shift-JIS.
int encodingOfCharset(std::string_view charset) {
    if (charset.find("euc-jp") != std::string_view::npos) return kEncEuc;
    if (charset.find("iso-2022-jp") != std::string_view::npos) return kEncJis;
    if (charset.find("utf-8") != std::string_view::npos) return kEncUtf8;
    return kEncShiftJis;
}

// The value after "charset=" in a lower-cased text, up to a quote, ";", blank or ">".
bool charsetIn(std::string_view text, std::string& charset) {
    size_t at = text.find("charset=");
    if (at == std::string_view::npos) return false;
    size_t start = at + 8;
    while (start < text.size() && (text[start] == '"' || text[start] == '\'')) ++start;
    // The value also stops at "/"; in content="text/html; charset=utf-8" the search finds "utf-8",
    // and charset="euc-jp" has its opening quote skipped first.
    size_t end = text.find_first_of("\"'; >\t\r\n/", start);
    if (end == std::string_view::npos) end = text.size();
    charset = std::string(text.substr(start, end - start));
    return true;
}

} // namespace

bool fileNameOfAddress(std::string_view url, Text& name) {
    size_t scheme = url.find("://");
    size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    size_t end = url.find_first_of("?#", hostStart);
    std::string_view whole = url.substr(0, end);
    size_t pathStart = whole.find('/', hostStart);
    std::string_view segment;
    if (pathStart != std::string_view::npos) segment = whole.substr(whole.rfind('/') + 1);
    std::string bytes;
    for (size_t i = 0; i < segment.size(); ++i) {
        int hi = -1, lo = -1;
        // A "%" needs two characters after it; an incomplete or non-hexadecimal escape stays as
        // literal text. A decoded "%2F" yields "/", which the check below refuses.
        if (segment[i] == '%' && i + 2 < segment.size()) {
            hi = hexValue(segment[i + 1]);
            lo = hexValue(segment[i + 2]);
        }
        if (hi >= 0 && lo >= 0) {
            bytes += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            bytes += segment[i];
        }
    }
    name = decodeUtf8Bytes(bytes);
    if (name.empty() || name == u"." || name == u"..") return false;
    return std::none_of(name.begin(), name.end(),
                        [](char16_t c) { return c == u'/' || c == u'\\' || c == u'\0'; });
}

int declaredEncoding(std::string_view body, std::string_view contentType) {
    // The whole body is lowercased once; the first <meta> tag holding "charset=" decides, so a
    // later tag or the header cannot override it. The tag slice ends before ">", so a value ending
    // at the tag is still cut there.
    std::string page = lowerAscii(body);
    for (size_t at = page.find("<meta"); at != std::string::npos; at = page.find("<meta", at + 5)) {
        size_t close = page.find('>', at);
        std::string_view tag = std::string_view(page).substr(
            at, close == std::string::npos ? std::string::npos : close - at);
        std::string charset;
        if (charsetIn(tag, charset)) return encodingOfCharset(charset);
    }
    std::string charset;
    // The Content-Type header is consulted only when no <meta> tag declares a charset.
    if (charsetIn(lowerAscii(contentType), charset)) return encodingOfCharset(charset);
    return kEncShiftJis;
}

void bindInternetFamily(VocabularyBuilder& b) {
    b.bind(kCommands);
    b.bind(kFunctions);
}

} // namespace tavomi

/*
 * Runs one HTTP request per call through libcurl, driving a fresh easy handle inside a fresh multi
 * handle so that the caller's context can cut the transfer short. exchange first checks the URL,
 * method and headers. It then configures the easy handle with callbacks that fill a Sink, and
 * loops over perform, info_read and poll until curl reports the transfer done or the context ends.
 * A wakeup registered on the context breaks the poll at once. Finally the Sink and curl's result
 * become a Response, or a Failure whose Stage tells whether the final headers had arrived; send
 * drops that stage.
 */
#include "http/client.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "base/quote.h"
#include "base/text.h"

namespace qv::http {
namespace {

// curl_global_init must run before any handle is created. call_once limits it to the first Client,
// and a failure aborts the process because no transfer could work.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) std::abort();
    });
}

// What the curl callbacks fill in while a transfer runs.
struct Sink {
    std::size_t maxBody = 0;
    bool bodyTooLarge = false;
    bool headersComplete = false;  // status and headers of the final response are in
    int status = 0;
    std::vector<Header> headers;
    std::string body;
};

// curl calls this once per header line, status lines included, with the line ending still
// attached; trimSpace strips it. Returning size tells curl the line was taken.
std::size_t onHeader(char* data, std::size_t, std::size_t size, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    const std::string_view line = trimSpace({data, size});
    if (line.starts_with("HTTP/")) {
        // Each response (an interim 1xx one included) starts afresh.
        sink.headers.clear();
        const auto space = line.find(' ');
        // The status is the three characters after the first space: "HTTP/1.1 204 No Content"
        // gives 204. A line without a space gives 0, and atoi also gives 0 for non-digits.
        sink.status = space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    } else if (line.empty()) {
        // A blank line ends a header block. After an interim status below 200 more headers follow,
        // so only a final status marks the headers complete.
        if (sink.status >= 200) sink.headersComplete = true;
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        // Lines without a colon are dropped.
        sink.headers.push_back({std::string(trimSpace(line.substr(0, colon))), std::string(trimSpace(line.substr(colon + 1)))});
    }
    return size;
}

std::size_t onBody(char* data, std::size_t, std::size_t size, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    // Written as maxBody - size so that body.size() + size cannot overflow; body never exceeds
    // maxBody, so the subtraction does not wrap. For example, with maxBody 10, a body of 8 and a
    // chunk of 3, 3 > 2 flags the body as too large.
    if (size > sink.maxBody - sink.body.size()) {
        sink.bodyTooLarge = true;
        return 0;  // anything but `size` aborts the transfer
    }
    sink.body.append(data, size);
    return size;
}

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
    void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// Adds the easy handle to the multi handle for the lifetime of this object.
class Attachment {
public:
    // The add result is stored so that the destructor removes the handle only when it was actually
    // added.
    Attachment(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy), code_(curl_multi_add_handle(multi_, easy_)) {}
    ~Attachment() {
        if (code_ == CURLM_OK) curl_multi_remove_handle(multi_, easy_);
    }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    CURLMcode code() const { return code_; }

private:
    CURLM* multi_;
    CURL* easy_;
    CURLMcode code_;
};

// Returns a reason when the URL is not usable and nullopt when it is. Checking the scheme here
// reports it as a Building failure before any handle exists.
std::optional<std::string> checkURL(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed) return "out of memory";
    if (const auto rc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK) {
        return curl_url_strerror(rc);
    }
    char* scheme = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return "no scheme";
    const std::string s = scheme;
    curl_free(scheme);
    if (s != "http" && s != "https") return fmt::format("unsupported protocol scheme {}", quote(s));
    return std::nullopt;
}

}  // namespace

std::optional<std::string> Response::header(std::string_view name) const {
    for (const auto& h : headers) {
        // Returns the first match, so a repeated header yields its first value.
        if (equalsIgnoringCase(h.name, name)) return h.value;
    }
    return std::nullopt;
}

Client::Client(Options options) : options_(options) { initCurlOnce(); }

std::expected<Response, Error> Client::send(const Context& ctx, const Request& request) const {
    auto result = exchange(ctx, request);
    if (!result) return std::unexpected(std::move(result.error().error));
    return std::move(*result);
}

std::expected<Response, Failure> Client::exchange(const Context& ctx, const Request& request) const {
    const std::string what = fmt::format("http: {} {}", request.method, quote(request.url));
    // Every message starts with the method and the quoted URL; kind defaults to Other.
    auto fail = [&](Stage stage, std::string detail, Error::Kind kind = Error::Kind::Other) {
        return std::unexpected(Failure{Error(fmt::format("{}: {}", what, detail), kind), stage});
    };

    if (auto problem = checkURL(request.url)) return fail(Stage::Building, "invalid URL: " + *problem);
    // A space or a line break in the method would break the request line.
    if (request.method.empty() || request.method.find_first_of(" \r\n") != std::string::npos) {
        return fail(Stage::Building, "invalid method");
    }

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) return fail(Stage::Building, "cannot create a transfer");

    std::unique_ptr<curl_slist, ListDeleter> headerList;
    // curl_slist_append returns the new head, or null on failure. On success the old nodes become
    // part of that list, so release-then-reset hands ownership over without freeing anything
    // twice. On failure the old list is still owned and is freed when exchange returns.
    auto addHeader = [&](const std::string& line) {
        if (auto* next = curl_slist_append(headerList.get(), line.c_str())) {
            (void)headerList.release();
            headerList.reset(next);
            return true;
        }
        return false;
    };
    for (const auto& h : request.headers) {
        // A colon in the name, or a line break in either part, would change which header lines go
        // out, so the request is refused before anything is sent.
        if (h.name.find_first_of(":\r\n") != std::string::npos || h.value.find_first_of("\r\n") != std::string::npos) {
            return fail(Stage::Building, fmt::format("invalid header {}", quote(h.name)));
        }
        if (!addHeader(h.name + ": " + h.value)) return fail(Stage::Building, "out of memory");
    }
    // An empty "Expect:" stops curl from waiting for "100 Continue" on large bodies.
    if (!addHeader("Expect:")) return fail(Stage::Building, "out of memory");

    // curl keeps pointers to sink, errorText and headerList. The transfer runs only inside the
    // block below, while all three exist.
    Sink sink;
    sink.maxBody = options_.maxBodyBytes;
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its timeouts, which matters when several threads share the
    // process.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Lets an abandoned name lookup finish on its own instead of being waited for.
    curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
    // A zero timeout gives curl no limit, which matches what Options documents.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout.count()));
    // Lets curl refuse early when the server announces a longer size; onBody catches bodies whose
    // length is not announced.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBodyBytes));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

    // Any method other than GET sends a body, even an empty one; a PUT with no body, for example,
    // still goes out with fields of size 0.
    const bool hasBody = !request.body.empty() || request.method != "GET";
    if (hasBody) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    }
    // Setting POSTFIELDS makes curl use POST, so every other method is named explicitly. A GET
    // with a body gets CUSTOMREQUEST "GET", and a PUT gets "PUT".
    if (request.method != (hasBody ? "POST" : "GET")) {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    // A context that has already ended stops the call before any connection, and the error wraps
    // the context's own error.
    if (auto err = ctx.err()) return std::unexpected(Failure{Error::wrap(what, *err), Stage::Sending});

    CURLcode code = CURLE_OK;
    bool finished = false;
    {
        Attachment attached(multi.get(), h);
        // A failure to add the handle counts as Building, because nothing has been sent yet.
        if (attached.code() != CURLM_OK) return fail(Stage::Building, curl_multi_strerror(attached.code()));
        CURLM* m = multi.get();
        // Declared after `attached`, so it is gone before the handles are.
        auto wake = ctx.onDone([m] { curl_multi_wakeup(m); });
        // The loop ends when the context is done, when curl reports the transfer done, or on a
        // multi error.
        while (!ctx.done()) {
            int running = 0;
            if (const auto mc = curl_multi_perform(m, &running); mc != CURLM_OK) {
                return fail(Stage::Sending, curl_multi_strerror(mc));
            }
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(m, &queued)) {
                if (msg->msg == CURLMSG_DONE) {
                    code = msg->data.result;
                    finished = true;
                }
            }
            if (finished) break;
            // With no transfer running and no DONE message, curl has stopped without giving a
            // result.
            if (running == 0) return fail(Stage::Sending, "the transfer ended without a result");
            // Waits up to one second for socket activity or for the wakeup from ctx.onDone, then
            // checks the context again.
            if (const auto mc = curl_multi_poll(m, nullptr, 0, 1000, nullptr); mc != CURLM_OK) {
                return fail(Stage::Sending, curl_multi_strerror(mc));
            }
        }
    }

    // Once the final headers are complete, any failure happened while reading the body.
    const Stage stage = sink.headersComplete ? Stage::Reading : Stage::Sending;
    // Leaving the loop unfinished means the context ended, so its error becomes the cause.
    if (!finished) return std::unexpected(Failure{Error::wrap(what, *ctx.err()), stage});
    // This is checked before curl's code, because onBody returning 0 shows up as a curl write
    // error; here it is reported as the size limit instead.
    if (sink.bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        return fail(Stage::Reading, fmt::format("response body exceeds {} bytes", options_.maxBodyBytes));
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
        return fail(stage, fmt::format("timed out after {} ms", options_.timeout.count()), Error::Kind::DeadlineExceeded);
    }
    // Uses curl's detailed message when it wrote one, and the generic text for the code otherwise.
    if (code != CURLE_OK) return fail(stage, errorText[0] ? errorText : curl_easy_strerror(code));

    // Statuses that are not 2xx come back as responses, not failures.
    return Response{sink.status, std::move(sink.headers), std::move(sink.body)};
}

}  // namespace qv::http

#include "platform/linux/LinuxHttpService.hpp"

#include "platform/ForkSafeMutex.hpp"
#include "platform/linux/LinuxLifetime.hpp"

#include "platform/Text.hpp"
#include "platform/Url.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace platform::linuxos {
namespace {

constexpr int maxRedirects = 5;
constexpr const char* allowedProtocols = "http,https";
// The longest connect limit curl keeps (about 24.8 days), for "no limit":
// curl has no setting for none. Its 0 means a default of 300 s, and a larger
// value wraps round to that default too.
constexpr long noConnectLimit = std::numeric_limits<int>::max();

using SteadyClock = std::chrono::steady_clock;

// One request on its way: its easy handle, what it has received, and how it
// ends. Owned by the worker.
struct Transfer {
    HttpRequest request;
    HttpService::Completion completion;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::vector<std::uint8_t> body;
    // The header fields of the response being received.
    std::vector<HttpHeader> replyHeaders;
    bool overCap = false;
    char errorText[CURL_ERROR_SIZE] = {};
    // Set when the transfer ends before any network traffic.
    std::optional<HttpError> early;

    // The redirect chain: where it started, how many redirects were
    // followed, whether the request's headers still go along (only while
    // every address has the request's origin), and the method now in use.
    SteadyClock::time_point started;
    std::string origin;
    bool startedOnHttps = false;
    int redirects = 0;
    bool sendsHeaders = true;
    bool posts = false;

    Transfer(HttpRequest r, HttpService::Completion c) : request(std::move(r)), completion(std::move(c)) {}
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const std::size_t cap = transfer->request.maxResponseBytes;
    if (cap > 0 && (transfer->body.size() > cap || length > cap - transfer->body.size())) {
        transfer->overCap = true;
        return 0; // curl ends the transfer with a write error
    }
    transfer->body.insert(transfer->body.end(), data, data + length);
    return length;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// curl hands each header line of each response, its status line first: a
// status line starts the list anew, so that what is kept is the last
// response's (after a 100 Continue, the final one's).
std::size_t receiveHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        transfer->replyHeaders.clear();
    } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        // An obsolete folded line goes on the value before it.
        if (!transfer->replyHeaders.empty() && !trimmed(line).empty()) {
            auto& value = transfer->replyHeaders.back().second;
            if (!value.empty()) value += ' ';
            value += trimmed(line);
        }
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        transfer->replyHeaders.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                            std::string(trimmed(line.substr(colon + 1))));
    }
    return length;
}

long milliseconds(double seconds) {
    if (!(seconds > 0)) return 0;
    const double ms = std::ceil(seconds * 1000.0);
    return ms > 2e9 ? 2000000000L : static_cast<long>(ms);
}

std::string lowercased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isHttpsUrl(const std::string& url) {
    return lowercased(std::string(uriScheme(url))) == "https";
}

// "scheme://host:port" of `url`, the port written out when it is the
// scheme's default; empty when curl cannot read the address.
std::string originOf(const std::string& url) {
    CURLU* parts = curl_url();
    if (!parts) return {};
    std::string origin;
    if (curl_url_set(parts, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        if (curl_url_get(parts, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parts, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(parts, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            origin = lowercased(scheme) + "://" + lowercased(host) + ":" + port;
        }
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(parts);
    return origin;
}

// Sets what changes from one address of the chain to the next: the address,
// the headers, the method and the time left. False when curl refused an option.
bool aim(Transfer& t, const std::string& url) {
    CURL* e = t.easy;
    bool ok = curl_easy_setopt(e, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.sendsHeaders ? t.headers : nullptr) == CURLE_OK;
    if (t.posts) {
        ok = ok && curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.request.body.size())) ==
                       CURLE_OK;
        ok = ok && curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.request.body.data()) == CURLE_OK;
    } else {
        ok = ok && curl_easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    }
    const long connect = t.request.connectTimeoutSeconds > 0 ? milliseconds(t.request.connectTimeoutSeconds)
                                                             : noConnectLimit;
    ok = ok && curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connect) == CURLE_OK;
    long total = 0;
    if (t.request.totalTimeoutSeconds > 0) {
        const std::chrono::duration<double> spent = SteadyClock::now() - t.started;
        total = std::max(1L, milliseconds(t.request.totalTimeoutSeconds - spent.count()));
    }
    ok = ok && curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, total) == CURLE_OK;
    t.body.clear();
    t.replyHeaders.clear();
    t.overCap = false;
    t.errorText[0] = '\0';
    return ok;
}

// Sets up the easy handle for the request's own address; false when curl
// refused an option.
bool prepare(Transfer& t, const std::string& certificateAuthorities) {
    t.easy = curl_easy_init();
    if (!t.easy) return false;
    t.started = SteadyClock::now();
    t.origin = originOf(t.request.url);
    t.startedOnHttps = isHttpsUrl(t.request.url);
    t.posts = t.request.method == HttpMethod::post;
    CURL* e = t.easy;
    bool ok = curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
#if LIBCURL_VERSION_NUM >= 0x075500 // 7.85: protocols named in a text; the bitmask is deprecated
    ok = ok && curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, allowedProtocols) == CURLE_OK;
#else
    ok = ok && curl_easy_setopt(e, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS)) == CURLE_OK;
#endif
    // Redirects are followed by the worker, which checks each one first.
    ok = ok && curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    if (!certificateAuthorities.empty()) {
        ok = ok && curl_easy_setopt(e, CURLOPT_CAINFO, certificateAuthorities.c_str()) == CURLE_OK;
    }
    if (t.request.maxResponseBytes > 0) {
        // Stops at once a body announced too long; the write callback stops the others.
        ok = ok && curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                                    static_cast<curl_off_t>(t.request.maxResponseBytes)) == CURLE_OK;
    }
    ok = ok && curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, receive) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_WRITEDATA, &t) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, receiveHeader) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_HEADERDATA, &t) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_PRIVATE, &t) == CURLE_OK;
    for (const auto& [name, value] : t.request.headers) {
        curl_slist* more = curl_slist_append(t.headers, (name + ": " + value).c_str());
        if (!more) return false;
        t.headers = more;
    }
    return ok && aim(t, t.request.url);
}

// What a hop that ended well leads to: the answer (nothing), the next
// address, or an error that ends the request.
struct NextHop {
    std::optional<std::string> url;
    std::optional<HttpError> error;
};

NextHop nextHop(Transfer& t) {
    if (!t.request.followRedirects) return {};
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return {};
    char* location = nullptr;
    if (curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location) return {};
    std::string url = location;
    if (t.redirects == maxRedirects) {
        return {std::nullopt,
                HttpError{HttpError::Kind::network, "more than " + std::to_string(maxRedirects) + " redirects"}};
    }
    if (!isHttpUrl(url)) {
        return {std::nullopt,
                HttpError{HttpError::Kind::refusedScheme, "redirect to another scheme refused: " + printableText(url)}};
    }
    if (t.startedOnHttps && !isHttpsUrl(url)) {
        return {std::nullopt, HttpError{HttpError::Kind::refusedScheme,
                                        "redirect from https to http refused: " + printableText(url)}};
    }
    if (t.request.totalTimeoutSeconds > 0 &&
        SteadyClock::now() - t.started >= std::chrono::duration<double>(t.request.totalTimeoutSeconds)) {
        return {std::nullopt, HttpError{HttpError::Kind::timeout, "the total limit ran out at a redirect"}};
    }
    ++t.redirects;
    if (t.sendsHeaders && (t.origin.empty() || originOf(url) != t.origin)) t.sendsHeaders = false;
    // As browsers do: 303 asks for a GET, and so do 301 and 302 after a POST.
    if (status == 303 || status == 301 || status == 302) t.posts = false;
    return {std::move(url), std::nullopt};
}

HttpResult outcome(Transfer& t, CURLcode code) {
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        return HttpResponse{
            .status = static_cast<int>(status), .body = std::move(t.body), .headers = std::move(t.replyHeaders)};
    }
    std::string message = curl_easy_strerror(code);
    if (t.errorText[0] != '\0') message += std::string(": ") + t.errorText;
    HttpError::Kind kind = HttpError::Kind::network;
    if (t.overCap || code == CURLE_FILESIZE_EXCEEDED) {
        kind = HttpError::Kind::tooLarge;
        message = "reply body over " + std::to_string(t.request.maxResponseBytes) + " bytes";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        kind = HttpError::Kind::timeout;
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        kind = HttpError::Kind::refusedScheme;
    }
    return HttpError{kind, std::move(message)};
}

void complete(std::unique_ptr<Transfer> transfer, HttpResult result) {
    auto completion = std::move(transfer->completion);
    transfer.reset();
    if (completion) completion(std::move(result));
}

HttpResult cancelled() {
    return HttpError{HttpError::Kind::cancelled, "the HTTP service stopped"};
}

} // namespace

// The thread and what it shares with send(). The thread holds it, so it
// outlives the service when a completion destroys the service.
struct LinuxHttpService::Worker final : LinuxLifetime::Worker {
    Activity activity() override {
        std::lock_guard lock(mutex);
        return {handed, unanswered > 0};
    }
    void stop() override {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            if (multi) curl_multi_wakeup(multi);
        }
        wake.notify_all();
    }
    // The thread answers what it had as cancelled when it stops.
    void dropQueued() override {}
    // No thread answers in the child: a request completes at once as
    // cancelled, as with a stopped service.
    void onInherited() override { stopping = true; }
    bool waitUntilEnded(LinuxLifetime::Clock::time_point deadline) override {
        std::unique_lock lock(mutex.native());
        return done.wait_until(lock, deadline, [this] { return ended; });
    }

    // Calls the transfer's completion, then counts it answered.
    void answer(std::unique_ptr<Transfer> transfer, HttpResult result) {
        complete(std::move(transfer), std::move(result));
        std::lock_guard lock(mutex);
        --unanswered;
    }

    ForkSafeMutex mutex{ForkRank::backend};
    // Guarded by mutex.
    std::vector<std::unique_ptr<Transfer>> incoming;
    bool stopping = false;
    bool ended = false;
    // Requests handed over, and those whose completion has not returned.
    std::uint64_t handed = 0;
    std::uint64_t unanswered = 0;
    // Null when curl could not make one: every request then fails at once.
    CURLM* multi = nullptr;
    // Wakes a worker that has no multi handle to wait on.
    std::condition_variable wake;
    std::condition_variable done;
    // Constant after construction.
    std::string certificateAuthorities;

    std::thread thread;

    void run();
};

void LinuxHttpService::Worker::run() {
    enterThread();
    // Owned by this thread alone.
    std::map<CURL*, std::unique_ptr<Transfer>> active;
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> fresh;
        {
            std::unique_lock lock(mutex.native());
            if (!multi) wake.wait(lock, [&] { return stopping || !incoming.empty(); });
            if (stopping) break;
            fresh.swap(incoming);
        }
        for (auto& transfer : fresh) {
            if (transfer->early) {
                HttpError error = std::move(*transfer->early);
                answer(std::move(transfer), std::move(error));
            } else if (!multi || !prepare(*transfer, certificateAuthorities) ||
                       curl_multi_add_handle(multi, transfer->easy) != CURLM_OK) {
                answer(std::move(transfer), HttpError{HttpError::Kind::network, "could not start the transfer"});
            } else {
                CURL* easy = transfer->easy;
                active.emplace(easy, std::move(transfer));
            }
        }
        if (!multi) continue;
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto it = active.find(message->easy_handle);
            if (it == active.end()) continue;
            auto transfer = std::move(it->second);
            active.erase(it);
            curl_multi_remove_handle(multi, transfer->easy);
            const CURLcode code = message->data.result;
            if (code == CURLE_OK) {
                auto next = nextHop(*transfer);
                if (next.error) {
                    answer(std::move(transfer), std::move(*next.error));
                    continue;
                }
                if (next.url) {
                    if (!aim(*transfer, *next.url) || curl_multi_add_handle(multi, transfer->easy) != CURLM_OK) {
                        answer(std::move(transfer),
                               HttpError{HttpError::Kind::network, "could not follow the redirect"});
                    } else {
                        CURL* easy = transfer->easy;
                        active.emplace(easy, std::move(transfer));
                    }
                    continue;
                }
            }
            auto result = outcome(*transfer, code);
            answer(std::move(transfer), std::move(result));
        }
        // Woken early by send() and by the destructor.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }

    for (auto& [easy, transfer] : active) {
        curl_multi_remove_handle(multi, easy);
        answer(std::move(transfer), cancelled());
    }
    std::vector<std::unique_ptr<Transfer>> unstarted;
    {
        std::lock_guard lock(mutex);
        unstarted.swap(incoming);
    }
    for (auto& transfer : unstarted) answer(std::move(transfer), cancelled());
    CURLM* finished = nullptr;
    {
        std::lock_guard lock(mutex);
        finished = std::exchange(multi, nullptr);
    }
    // Outside the lock: closing the connections may take a while.
    if (finished) curl_multi_cleanup(finished);
    {
        std::lock_guard lock(mutex);
        ended = true;
    }
    done.notify_all();
}

LinuxHttpService::LinuxHttpService(std::string certificateAuthorities) : worker_(std::make_shared<Worker>()) {
    // A fork() waits for curl's initialisation: a child finds it done or not
    // begun (curl's own lock, held by a thread the child lacks, never).
    static constinit ForkSafeOnce curlReady;
    curlReady.call([] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // curl's TLS library registers its own clean-up at exit: the threads
        // stop before it runs.
        LinuxLifetime::registerExitHookAgain();
    });
    worker_->certificateAuthorities = std::move(certificateAuthorities);
    worker_->multi = curl_multi_init();
    LinuxLifetime::add(worker_);
    worker_->thread = std::thread([worker = worker_] { worker->run(); });
}

LinuxHttpService::~LinuxHttpService() {
    if (worker_->inherited()) {
        // Made by the parent of this child of fork(): its thread is not here,
        // and waking it would write to the parent's curl handle.
        LinuxLifetime::forgetThreadOfParent(worker_->thread);
        return;
    }
    worker_->stop();
    if (worker_->isCurrent()) {
        // A completion destroys the service: the thread ends by itself once
        // it returns.
        worker_->thread.detach();
    } else {
        // Even once an end step gave up on it: no completion runs past the
        // service.
        worker_->thread.join();
    }
}

void LinuxHttpService::send(HttpRequest request, Completion completion) {
    auto transfer = std::make_unique<Transfer>(std::move(request), std::move(completion));
    transfer->early = refusalOf(transfer->request);
    {
        std::lock_guard lock(worker_->mutex);
        if (!worker_->stopping) {
            worker_->incoming.push_back(std::move(transfer));
            ++worker_->handed;
            ++worker_->unanswered;
            if (worker_->multi) curl_multi_wakeup(worker_->multi);
        }
    }
    if (transfer) {
        // Stopped (shutdownServices(), or the process's end), or the
        // parent's: no thread is left to answer it.
        complete(std::move(transfer), cancelled());
        return;
    }
    worker_->wake.notify_all();
}

} // namespace platform::linuxos

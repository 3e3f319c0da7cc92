// The contract of platform::HttpService, run on each backend: the simulated
// service on virtual time, and the libcurl one against a loopback server.
#include "LoopbackHttpServer.hpp"
#include "platform/linux/LinuxHttpService.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResult;
using platform::HttpService;

// What both backends serve: "/bytes" (200, binary), "/missing.html" (404,
// HTML), "/slow" (no answer), "/chunked" (1 MiB), "/hop" (302 to "/bytes").
class Backend {
public:
    virtual ~Backend() = default;
    virtual HttpService& http() = 0;
    virtual std::string url(const std::string& path) const = 0;
    // Lets the service work (virtual time, or bounded real time) until
    // `done` holds, checked under `mutex`; false if it never did.
    virtual bool waitUntil(const std::function<bool()>& done) = 0;
    // Ends the service's work: what it still had to complete has completed.
    virtual void stop() = 0;

    std::mutex mutex;
    std::condition_variable changed;
};

// Each path is scripted on a made-up host, so no socket is opened; the replies mirror what the
// loopback server serves, including a 302 whose Location is the full URL of /bytes.
class SimBackend final : public Backend {
public:
    SimBackend() {
        using Reply = platform::sim::SimHttpService::Reply;
        auto& http = world_.http();
        http.script(url("/bytes"), Reply::answer(200, testsupport::loopbackBytes));
        http.script(url("/missing.html"), Reply::answer(404, testsupport::loopbackPage));
        http.script(url("/slow"), Reply::silence());
        http.script(url("/chunked"), Reply::answer(200, std::string(1u << 20, 'x')));
        http.script(url("/hop"), Reply::answer(302, std::string()).withHeader("Location", url("/bytes")));
    }
    HttpService& http() override { return world_.http(); }
    std::string url(const std::string& path) const override { return "http://loopback.test" + path; }
    // Polls in steps of 0.1 virtual seconds, at most 600 of them (60 virtual seconds), testing
    // done before each step and once more after the last; the real-time condition variable is
    // never waited on here.
    bool waitUntil(const std::function<bool()>& done) override {
        for (int step = 0; step < 600; ++step) {
            {
                // The lock is dropped before advancing because fetch's completion callback locks
                // this same non-recursive mutex.
                std::lock_guard lock(mutex);
                if (done()) return true;
            }
            world_.advance(0.1);
        }
        std::lock_guard lock(mutex);
        return done();
    }
    // An hour of virtual time lets any timer still pending fire, so a second completion would show
    // up in TearDown's counts.
    void stop() override { world_.advance(3600); }

private:
    platform::sim::World world_;
};

// Real threads complete requests here, so waitUntil sleeps on changed, which every completion
// notifies, for at most loopbackBound; wait_for with a predicate answers the predicate's last
// value.
class LinuxBackend final : public Backend {
public:
    HttpService& http() override { return *http_; }
    std::string url(const std::string& path) const override { return server_.url(path); }
    bool waitUntil(const std::function<bool()>& done) override {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, testsupport::loopbackBound, done);
    }
    // Destroying the service is what ends its work; TearDown locks the mutex only after this
    // returns.
    void stop() override { http_.reset(); }

private:
    // Declared before http_, so the server is built first and destroyed after the service.
    testsupport::LoopbackHttpServer server_;
    std::unique_ptr<platform::linuxos::LinuxHttpService> http_ =
        std::make_unique<platform::linuxos::LinuxHttpService>();
};

struct BackendKind {
    const char* name;
    std::function<std::unique_ptr<Backend>()> make;
};

// Lets gtest print the parameter as its name rather than as raw bytes.
void PrintTo(const BackendKind& kind, std::ostream* out) {
    *out << kind.name;
}

std::vector<BackendKind> backendKinds() {
    return {{"sim", [] { return std::make_unique<SimBackend>(); }},
            {"linux", [] { return std::make_unique<LinuxBackend>(); }}};
}

// Set while the test's thread is inside send().
thread_local bool insideSend = false;

class HttpServiceContractTest : public ::testing::TestWithParam<BackendKind> {
protected:
    // One per fetch. results keeps every call of the callback, so a duplicate completion is
    // counted rather than lost, and insideSend stays true once any call came while the test's
    // thread was in send().
    struct Completions {
        std::vector<HttpResult> results;
        bool insideSend = false;
    };

    void SetUp() override { backend_ = GetParam().make(); }

    // Every request was completed once, not inside send(), and not again
    // once the service stopped.
    void TearDown() override {
        // With no requests the predicate holds at once; otherwise each request needs at least one
        // result.
        const bool settled = backend_->waitUntil([&] {
            for (const auto& c : completions_) {
                if (c.results.empty()) return false;
            }
            return true;
        });
        EXPECT_TRUE(settled) << "a request was never completed";
        backend_->stop();
        std::lock_guard lock(backend_->mutex);
        for (std::size_t i = 0; i < completions_.size(); ++i) {
            // Exactly one result each: zero means never completed, two means completed again,
            // possibly after stop.
            EXPECT_EQ(completions_[i].results.size(), 1u) << "request " << i;
            EXPECT_FALSE(completions_[i].insideSend) << "request " << i << " completed inside send()";
        }
    }

    // cap goes straight into maxResponseBytes; most callers keep the default 0.
    HttpRequest request(const std::string& path, double totalLimit = 5, std::size_t cap = 0) const {
        HttpRequest r;
        r.url = backend_->url(path);
        r.connectTimeoutSeconds = 5;
        r.totalTimeoutSeconds = totalLimit;
        r.maxResponseBytes = cap;
        return r;
    }

    // Sends `r` and answers its first completion, if it came.
    std::optional<HttpResult> fetch(HttpRequest r) {
        std::size_t index = 0;
        {
            std::lock_guard lock(backend_->mutex);
            // The slot is reserved before send, so a callback that runs at once, even inside send,
            // already finds its index; it indexes under the mutex because emplace_back may move
            // the vector.
            index = completions_.size();
            completions_.emplace_back();
        }
        // insideSend is thread_local: only a callback run on this thread during send sees true,
        // while one on a service thread sees its own false.
        insideSend = true;
        backend_->http().send(std::move(r), [this, index](HttpResult result) {
            {
                std::lock_guard lock(backend_->mutex);
                auto& c = completions_[index];
                // OR keeps a true from an earlier call if the callback runs twice.
                c.insideSend = c.insideSend || insideSend;
                c.results.push_back(std::move(result));
            }
            backend_->changed.notify_all();
        });
        insideSend = false;
        // waitUntil tests the predicate under backend_->mutex, which makes this read of
        // completions_ safe against the callback.
        if (!backend_->waitUntil([&] { return !completions_[index].results.empty(); })) return std::nullopt;
        std::lock_guard lock(backend_->mutex);
        // A copy of the first result; any later ones stay for TearDown to count.
        return completions_[index].results.front();
    }

    std::unique_ptr<Backend> backend_;
    std::vector<Completions> completions_; // guarded by backend_->mutex
};

TEST_P(HttpServiceContractTest, EveryStatusIsAResponseWithItsBody) {
    struct Case {
        const char* path;
        int status;
        std::string body;
    };
    for (const auto& c :
         {Case{"/bytes", 200, testsupport::loopbackBytes}, Case{"/missing.html", 404, testsupport::loopbackPage}}) {
        SCOPED_TRACE(c.path);
        auto result = fetch(request(c.path, 5, 1024));
        ASSERT_TRUE(result) << "no answer";
        // When there is no response, the error's message is printed as the reason.
        ASSERT_TRUE(result->response()) << result->error()->message;
        EXPECT_EQ(result->error(), nullptr);
        EXPECT_EQ(result->response()->status, c.status);
        EXPECT_EQ(std::string(result->response()->body.begin(), result->response()->body.end()), c.body);
    }
}

// Before, the simulated service never completed a request of a silent address.
TEST_P(HttpServiceContractTest, FailuresComeBackAsTheirKind) {
    // Only the URL is replaced, so the timeouts set by request() stay as they are.
    auto otherScheme = request("/bytes");
    otherScheme.url = "ftp://127.0.0.1/bytes";
    auto badHeader = request("/bytes");
    // The CR LF inside the value would start a new header line if sent as is.
    badHeader.headers = {{"X-Upload-Key", "key\r\nX-Injected: 1"}};
    struct Case {
        const char* name;
        HttpRequest request;
        HttpError::Kind kind;
    };
    // /slow never answers, so its 0.3 s total limit ends it; /chunked sends 1 MiB (1048576 bytes)
    // against a cap of 102400.
    const std::vector<Case> cases{
        {"no answer within the total limit", request("/slow", 0.3), HttpError::Kind::timeout},
        {"a body over the cap", request("/chunked", 5, 100 * 1024), HttpError::Kind::tooLarge},
        {"another scheme", otherScheme, HttpError::Kind::refusedScheme},
        {"a header holding a line break", badHeader, HttpError::Kind::invalidRequest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = fetch(c.request);
        ASSERT_TRUE(result) << "no answer";
        ASSERT_TRUE(result->error());
        EXPECT_EQ(result->response(), nullptr);
        EXPECT_EQ(result->error()->kind, c.kind) << result->error()->message;
    }
}

TEST_P(HttpServiceContractTest, ARedirectIsFollowedUnlessTheRequestSaysNot) {
    // followRedirects is left as HttpRequest's default here, which this test expects to follow the
    // 302 to /bytes.
    auto followed = fetch(request("/hop"));
    ASSERT_TRUE(followed && followed->response());
    EXPECT_EQ(followed->response()->status, 200);
    EXPECT_EQ(std::string(followed->response()->body.begin(), followed->response()->body.end()),
              testsupport::loopbackBytes);

    auto notFollowed = request("/hop");
    notFollowed.followRedirects = false;
    auto answer = fetch(notFollowed);
    ASSERT_TRUE(answer && answer->response());
    EXPECT_EQ(answer->response()->status, 302);
    // Scripted as "Location" and asked for as "location": the lookup is expected to ignore case.
    EXPECT_EQ(answer->response()->header("location"), backend_->url("/bytes"));
}

// The generator names each instance after its kind, giving test names ending in /sim and /linux.
INSTANTIATE_TEST_SUITE_P(Backends, HttpServiceContractTest, ::testing::ValuesIn(backendKinds()),
                         [](const auto& info) { return info.param.name; });

} // namespace

} // namespace ORVANE_UNITY_ID

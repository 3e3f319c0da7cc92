// The libcurl service against a loopback server.
#include "platform/linux/LinuxHttpService.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResult;
using platform::linuxos::LinuxHttpService;

// A generous bound for an answer: past it, the test fails.
constexpr auto bound = 10s;

const std::string htmlPage = "<!DOCTYPE html><html><body>gone</body></html>";

class LoopbackServer {
public:
    LoopbackServer() {
        server_.set_logger([this](const httplib::Request&, const httplib::Response&) { ++requests_; });
        server_.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string("\x89PNG\r\n\x1a\n\0\xff", 10), "image/png");
        });
        server_.Get("/missing.html", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content(htmlPage, "text/html");
        });
        server_.Get("/page.html",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content(htmlPage, "text/html"); });
        // Answers once the test releases it (or after the bound).
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            ++slowEntered_;
            released_.notify_all();
            released_.wait_for(lock, bound, [this] { return release_; });
            res.set_content("late", "text/plain");
        });
        // A chunked body of unknown length, 1 MiB in 64 KiB chunks.
        server_.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [](std::size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= (1u << 20)) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 const std::string chunk(64 * 1024, 'x');
                                                 return sink.write(chunk.data(), chunk.size());
                                             });
        });
        server_.Get("/redirect", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("ftp://127.0.0.1:" + std::to_string(port_) + "/bytes");
        });
        server_.Get("/hop",
                    [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(url("/bytes")); });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] {
            server_.listen_after_bind();
            listening_.set_value();
        });
    }
    ~LoopbackServer() {
        releaseSlow();
        // stop() does nothing until the server runs: ask until its loop ends.
        auto ended = listening_.get_future();
        do {
            server_.stop();
        } while (ended.wait_for(10ms) != std::future_status::ready);
        thread_.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    int requests() const { return requests_; }
    // Waits, bounded, until a request of /slow reached the handler.
    bool waitForSlow() {
        std::unique_lock lock(mutex_);
        return released_.wait_for(lock, bound, [this] { return slowEntered_ > 0; });
    }
    void releaseSlow() {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
    }

private:
    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
    std::promise<void> listening_; // set when the server's loop has ended
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    int slowEntered_ = 0;
};

// Sends `request` and waits for its completion, bounded.
std::optional<HttpResult> fetch(platform::HttpService& http, HttpRequest request) {
    auto answer = std::make_shared<std::promise<HttpResult>>();
    auto result = answer->get_future();
    http.send(std::move(request), [answer](HttpResult r) { answer->set_value(std::move(r)); });
    if (result.wait_for(bound) != std::future_status::ready) return std::nullopt;
    return result.get();
}

HttpRequest get(std::string url, double total = 5, std::size_t cap = 0) {
    HttpRequest request;
    request.url = std::move(url);
    request.connectTimeoutSeconds = 5;
    request.totalTimeoutSeconds = total;
    request.maxResponseBytes = cap;
    return request;
}

class LinuxHttpServiceTest : public ::testing::Test {
protected:
    LoopbackServer server;
    LinuxHttpService http;
};

TEST_F(LinuxHttpServiceTest, AnswersStatusAndBodyWhateverTheStatus) {
    struct Case {
        const char* path;
        int status;
        std::string body;
    };
    const std::vector<Case> cases{{"/bytes", 200, std::string("\x89PNG\r\n\x1a\n\0\xff", 10)},
                                  {"/missing.html", 404, htmlPage},
                                  {"/page.html", 200, htmlPage},
                                  {"/hop", 200, std::string("\x89PNG\r\n\x1a\n\0\xff", 10)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto result = fetch(http, get(server.url(c.path), 5, 1024));
        ASSERT_TRUE(result) << "no answer within the bound";
        ASSERT_TRUE(result->response) << (result->error ? result->error->message : "");
        EXPECT_FALSE(result->error);
        EXPECT_EQ(result->response->status, c.status);
        EXPECT_EQ(std::string(result->response->body.begin(), result->response->body.end()), c.body);
    }
}

TEST_F(LinuxHttpServiceTest, FailuresComeBackAsTheirKind) {
    struct Case {
        const char* name;
        HttpRequest request;
        HttpError::Kind kind;
    };
    const std::vector<Case> cases{
        {"a slow answer against a short limit", get(server.url("/slow"), 0.3), HttpError::Kind::timeout},
        {"a chunked body over the cap", get(server.url("/chunked"), 5, 100 * 1024), HttpError::Kind::tooLarge},
        {"a body announced over the cap", get(server.url("/page.html"), 5, 8), HttpError::Kind::tooLarge},
        {"a redirect to another scheme", get(server.url("/redirect")), HttpError::Kind::refusedScheme},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = fetch(http, c.request);
        ASSERT_TRUE(result) << "no answer within the bound";
        ASSERT_TRUE(result->error);
        EXPECT_FALSE(result->response);
        EXPECT_EQ(result->error->kind, c.kind) << result->error->message;
    }
}

TEST_F(LinuxHttpServiceTest, AnotherSchemeIsRefusedWithoutARequest) {
    for (const std::string& url : {"ftp://127.0.0.1:" + std::to_string(server.port()) + "/bytes",
                                   std::string("file:///etc/hostname"), std::string("")}) {
        auto result = fetch(http, get(url));
        ASSERT_TRUE(result) << url;
        ASSERT_TRUE(result->error) << url;
        EXPECT_EQ(result->error->kind, HttpError::Kind::refusedScheme) << url;
    }
    EXPECT_EQ(server.requests(), 0);
}

TEST(LinuxHttpServiceStopTest, StoppingAnswersRequestsInFlightAsCancelled) {
    LoopbackServer server;
    auto http = std::make_unique<LinuxHttpService>();
    std::promise<HttpResult> answer;
    auto result = answer.get_future();
    std::atomic<int> completions{0};
    http->send(get(server.url("/slow"), 30), [&](HttpResult r) {
        if (++completions == 1) answer.set_value(std::move(r));
    });
    ASSERT_TRUE(server.waitForSlow());
    http.reset();
    ASSERT_EQ(result.wait_for(0s), std::future_status::ready) << "the destructor returned before completing";
    auto r = result.get();
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->kind, HttpError::Kind::cancelled);
    EXPECT_EQ(completions, 1);
}

} // namespace

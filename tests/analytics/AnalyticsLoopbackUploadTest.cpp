// The analytics manager uploading through the Linux HTTP service (libcurl) to
// an upload server of the test's own on 127.0.0.1 (cpp-httplib), the queues
// on the simulated world: one bad input must neither empty nor block the
// queue. Each wait for the server is bounded.
#include "VayloAnalytics/VayloAnalyticsManager.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "VayloAnalytics/model/log/VayloLogNetworkError.hpp"
#include "VayloConnection/VayloInitializer.hpp"
#include "platform/HttpService.hpp"
#include "platform/Platform.hpp"
#include "platform/linux/LinuxHttpService.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using vaylo::VayloAnalyticsManager;
using vaylo::VayloInitializer;

// Past it, a wait for the server fails the test.
constexpr auto kBound = std::chrono::seconds(10);

// What the server was sent, and what it answered.
struct Upload {
    std::string body;
    int status;
};

// POST /v1/logs on 127.0.0.1, on a free port: 413 to a body over its limit,
// at first 1 MB (as many servers answer by default), else 200. Every upload
// is kept.
class UploadServer {
public:
    UploadServer() {
        server_.Post("/v1/logs", [this](const httplib::Request& request, httplib::Response& response) {
            response.status = request.body.size() > largestBody_.load() ? 413 : 200;
            response.set_content("{}", "application/json");
            const std::lock_guard lock(mutex_);
            uploads_.push_back(Upload{request.body, response.status});
        });
        // One request a connection: no kept-alive connection holds stop() up.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        listener_ = std::thread([this] {
            server_.listen_after_bind();
            ended_.set_value();
        });
    }
    ~UploadServer() {
        // stop() does nothing until the loop runs: asked until it ends.
        auto ended = ended_.get_future();
        do {
            server_.stop();
        } while (ended.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready);
        listener_.join();
    }
    UploadServer(const UploadServer&) = delete;
    UploadServer& operator=(const UploadServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1/logs"; }
    // Bodies over `bytes` are answered 413 from now on.
    void setLargestBody(std::size_t bytes) { largestBody_.store(bytes); }
    std::vector<Upload> uploads() {
        const std::lock_guard lock(mutex_);
        return uploads_;
    }

private:
    std::atomic<std::size_t> largestBody_{1'000'000};
    httplib::Server server_;
    int port_ = -1;
    std::promise<void> ended_;
    std::thread listener_;
    std::mutex mutex_;
    std::vector<Upload> uploads_; // guarded by mutex_
};

// The Linux HTTP service, counting the answers it hands back.
class CountingHttpService final : public platform::HttpService {
public:
    void send(platform::HttpRequest request, Completion completion) override {
        http_.send(std::move(request), [this, completion = std::move(completion)](platform::HttpResult result) {
            completion(std::move(result));
            {
                const std::lock_guard lock(mutex_);
                ++answered_;
            }
            changed_.notify_all();
        });
    }
    int answered() {
        const std::lock_guard lock(mutex_);
        return answered_;
    }
    // Waits, bounded, until `count` answers have been handed back.
    bool waitForAnswers(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kBound, [&] { return answered_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int answered_ = 0; // guarded by mutex_
    // Last: stopped first, while the counter it completes into is there.
    platform::linuxos::LinuxHttpService http_;
};

class AnalyticsLoopbackUploadTest : public ::testing::Test {
protected:
    AnalyticsLoopbackUploadTest() {
        services_->http = http_;
        platform::install(services_);
    }
    ~AnalyticsLoopbackUploadTest() override {
        manager_.reset();
        platform::install(world_.services());
        VayloInitializer::resetSharedForTesting();
    }

    // A manager over `configuration` and the loopback endpoint, taking
    // records at once and uploading only when asked.
    void start(vaylo::VayloConfiguration configuration = {}) {
        configuration.uploadEndpoint = server_.url();
        configuration.waitForOptins = false;
        const auto initializer = VayloInitializer::shared();
        initializer->prepare(configuration);
        manager_ = VayloAnalyticsManager::create(initializer, initializer->analyticsInfo(),
                                                 std::make_shared<orvane::TimeProviderAbsolute>());
        manager_->updateParameters(std::make_shared<vaylo::VayloAnalyticsParameters>(
            vaylo::VayloAnalyticsParameters::Network::ALL, 1000, 200, 0, false, 200, std::nullopt, nullptr));
        world_.runUntilIdle();
    }
    void send(const std::string& description) {
        manager_->sendLog(std::make_shared<vaylo::VayloLogNetworkError>(
            "offers", 503, description, std::vector<orvane::PlacePtr>{}, "GET /offers", 0.8));
        world_.runUntilIdle();
    }
    std::size_t pendingRows() { return manager_->dbLogManager()->getLogOrderedByDate(-1).size(); }
    // pushLogsNow(), and the upload's answer handled.
    void pushNow() {
        const int answered = http_->answered();
        manager_->pushLogsNow();
        world_.runUntilIdle();
        ASSERT_TRUE(http_->waitForAnswers(answered + 1));
        world_.runUntilIdle();
    }

    platform::sim::World world_;
    std::shared_ptr<platform::Services> services_ = std::make_shared<platform::Services>(*world_.services());
    std::shared_ptr<CountingHttpService> http_ = std::make_shared<CountingHttpService>();
    UploadServer server_;
    testsupport::ScopedLogCapture capture_;
    std::shared_ptr<VayloAnalyticsManager> manager_;
};

TEST_F(AnalyticsLoopbackUploadTest, ALatin1ApplicationNameOrOneBadRecordCostsNoOtherRecord) {
    vaylo::VayloConfiguration configuration;
    configuration.applicationName = "Caf\xE9 app"; // Latin-1: every record carries it
    start(configuration);
    EXPECT_EQ(capture_.sink().matching("the configuration's applicationName is not UTF-8").size(), 1u);

    struct Case {
        const char* name;
        std::string description;
        const char* line;
    };
    const std::vector<Case> cases{
        {"its own text not UTF-8", "not UTF-8 \xFF", "impossible to convert data to json string"},
        {"over the bound", std::string(2'000'000, 'x'), "logs - the NETWORK_ERROR record is 20"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        send("before");
        send(c.description); // costs that record alone
        send("after");
        EXPECT_EQ(capture_.sink().matching(c.line).size(), 1u);
        ASSERT_EQ(pendingRows(), 2u);
        pushNow();

        const auto uploads = server_.uploads();
        ASSERT_EQ(uploads.size(), i + 1);
        EXPECT_EQ(uploads[i].status, 200);
        const auto list = nlohmann::json::parse(uploads[i].body).at("list");
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].at("data").at("errorDesc"), "before");
        EXPECT_EQ(list[1].at("data").at("errorDesc"), "after");
        for (const auto& record : list) EXPECT_EQ(record.at("data").at("application_name"), "Caf\xEF\xBF\xBD app");
        EXPECT_EQ(pendingRows(), 0u);
    }
}

TEST_F(AnalyticsLoopbackUploadTest, ARowTheServerNeverTakesGoesAloneIsDeletedAndTheRowsBehindItGo) {
    start();
    // A 2 MB row that a kit without a bound on records stored, then records.
    const std::string large =
        R"({"t":"app_mobile","d":1,"data":{"subtype":"NETWORK_ERROR","time_in_db":-1,"errorDesc":")" +
        std::string(2'000'000, 'x') + "\"}}";
    ASSERT_GT(manager_->dbLogManager()->saveLog(large), 0);
    world_.advance(1); // stored after it
    send("after 1");
    send("after 2");

    pushNow(); // the large row alone: 413, deleted
    pushNow(); // the records behind it
    const auto uploads = server_.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].status, 413);
    EXPECT_EQ(nlohmann::json::parse(uploads[0].body).at("list").size(), 1u);
    EXPECT_EQ(capture_.sink().matching("alone is too large for the server (HTTP 413); deleted").size(), 1u);
    EXPECT_EQ(uploads[1].status, 200);
    const auto list = nlohmann::json::parse(uploads[1].body).at("list");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].at("data").at("errorDesc"), "after 1");
    EXPECT_EQ(pendingRows(), 0u);
}

TEST_F(AnalyticsLoopbackUploadTest, AServerWithA100KBLimitGetsTenRecordsOf30KBInSmallerBodies) {
    server_.setLargestBody(100'000);
    start();
    for (int i = 0; i < 10; ++i) send("record " + std::to_string(i) + " " + std::string(30'000, 'x'));
    ASSERT_EQ(pendingRows(), 10u);
    // Each refused body is followed by a smaller one: a few refusals, then at
    // worst one record a body.
    for (int attempt = 0; attempt < 20 && pendingRows() > 0; ++attempt) pushNow();

    // Each record accepted once, after at most two refusals: the whole queue
    // (about 300 KB), then at most half of it, and the bound is under 100 KB.
    std::multiset<std::string> accepted;
    std::vector<std::size_t> refused;
    for (const auto& upload : server_.uploads()) {
        if (upload.status == 413) {
            refused.push_back(upload.body.size());
            continue;
        }
        ASSERT_EQ(upload.status, 200);
        const auto body = nlohmann::json::parse(upload.body);
        for (const auto& record : body.at("list")) {
            const std::string description = record.at("data").at("errorDesc");
            accepted.insert(description.substr(0, description.find(' ', 7)));
        }
    }
    std::multiset<std::string> expected;
    for (int i = 0; i < 10; ++i) expected.insert("record " + std::to_string(i));
    EXPECT_EQ(accepted, expected);
    ASSERT_GE(refused.size(), 1u);
    EXPECT_LE(refused.size(), 2u);
    if (refused.size() == 2) {
        EXPECT_LE(refused[1], refused[0] / 2);
    }
    EXPECT_EQ(pendingRows(), 0u);
    EXPECT_TRUE(capture_.sink().matching("alone is too large").empty());
}

} // namespace

} // namespace ORVANE_UNITY_ID

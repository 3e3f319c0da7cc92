// The analytics manager on the Linux executors: real threads behind main and
// the work queue, the host calling from its own.
#include "VayloAnalytics/VayloAnalyticsManager.hpp"

#include "OrvaneCommon/DispatchQueue.hpp"
#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/SQLiteDatabase.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "VayloAnalytics/model/log/VayloLogData.hpp"
#include "VayloConnection/VayloInitializer.hpp"
#include "platform/HttpService.hpp"
#include "platform/Platform.hpp"
#include "platform/linux/ThreadedTaskRunner.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using vaylo::VayloAnalyticsManager;
using vaylo::VayloInitializer;

// Answers every upload with 200 from a thread of its own, shortly after, and
// counts how often each record (by its phone_date) was sent.
class CountingHttpService final : public platform::HttpService {
public:
    void send(platform::HttpRequest request, Completion completion) override {
        const auto body = nlohmann::json::parse(request.body);
        {
            std::lock_guard lock(mutex_);
            for (const auto& entry : body.at("list")) ++sent_[entry.at("data").at("phone_date").get<std::int64_t>()];
        }
        runner_.post(0.001, [completion = std::move(completion)] {
            platform::HttpResponse response;
            response.status = 200;
            completion(std::move(response));
        });
    }
    std::map<std::int64_t, int> sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::int64_t, int> sent_; // guarded by mutex_
    platform::linuxos::ThreadedTaskRunner runner_{"test.http"};
};

TEST(VayloAnalyticsManagerThreadsTest, EachRowIsSentOnceWhileTheHostAndTheWorkQueueUploadAtOnce) {
    // The race is one of timing: five rounds, each on a world of its own.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        platform::sim::World world; // files, stores and device; its clock stays still
        const auto http = std::make_shared<CountingHttpService>();
        auto services = std::make_shared<platform::Services>(*world.services());
        services->runners = std::make_shared<platform::linuxos::ThreadedTaskRunnerFactory>();
        services->http = http;
        platform::install(services);

        constexpr int kRecords = 600;
        {
            const auto initializer = VayloInitializer::shared();
            vaylo::VayloConfiguration configuration;
            configuration.uploadEndpoint = "https://logs.example.test/v1/logs";
            configuration.uploadKey = "key";
            configuration.waitForOptins = false;
            initializer->prepare(configuration);
            const auto clock = std::make_shared<orvane::TimeProviderAbsolute>();
            const auto manager = VayloAnalyticsManager::create(initializer, initializer->analyticsInfo(), clock);
            // Every stored record meets the condition: the work queue uploads.
            manager->updateParameters(std::make_shared<vaylo::VayloAnalyticsParameters>(
                vaylo::VayloAnalyticsParameters::Network::ALL, 1, 200, 0, false, 200, std::nullopt, nullptr));
            orvane::DispatchQueueUtils::userInitiated()->sync([] {}); // applied: records no longer wait

            // And so does the host, from a thread of its own, while records come.
            std::thread host([&] {
                for (int i = 0; i < 20000 && http->sent().size() < kRecords; ++i) manager->tryToPushLogs();
            });
            for (int i = 0; i < kRecords; ++i) {
                auto data = std::make_shared<vaylo::VayloLogData>(vaylo::LogSubType::redirect, *clock);
                data->phone_date = i;
                manager->sendLog(std::make_shared<vaylo::VayloLog>(vaylo::LogType::appMobile, std::move(data)));
            }
            host.join();

            // Until every record went and every row is deleted; the bound only
            // tells a hang (five rounds stay within the test's timeout).
            const auto database =
                orvane::SQLiteDatabase::open(world.files().applicationSupportDirectory() / "logs", false);
            auto rowsLeft = [&] {
                auto cursor = database->query("logs", {"COUNT(*)"}, "");
                return cursor && cursor->moveToNext() ? cursor->getInt(0).value_or(-1) : -1;
            };
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
            while ((http->sent().size() < kRecords || rowsLeft() != 0) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        platform::install(world.services());
        VayloInitializer::resetSharedForTesting();

        const auto sent = http->sent();
        ASSERT_EQ(sent.size(), static_cast<std::size_t>(kRecords));
        int twice = 0;
        for (const auto& [record, times] : sent) twice += times > 1 ? 1 : 0;
        EXPECT_EQ(twice, 0);
    }
}

TEST(VayloAnalyticsManagerThreadsTest, ARecordThatFindsTheGateOpenMeetsTheSettingsThatOpenedIt) {
    platform::sim::World world;
    auto services = std::make_shared<platform::Services>(*world.services());
    services->runners = std::make_shared<platform::linuxos::ThreadedTaskRunnerFactory>();
    platform::install(services);

    std::vector<std::string> stored;
    {
        const auto initializer = VayloInitializer::shared();
        vaylo::VayloConfiguration configuration;
        configuration.waitForOptins = false;
        initializer->prepare(configuration);
        const auto clock = std::make_shared<orvane::TimeProviderAbsolute>();
        const auto manager = VayloAnalyticsManager::create(initializer, initializer->analyticsInfo(), clock);
        const auto main = orvane::DispatchQueueUtils::main();
        const auto work = orvane::DispatchQueueUtils::userInitiated();
        auto record = [&](vaylo::LogSubType kind) {
            return std::make_shared<vaylo::VayloLog>(vaylo::LogType::appMobile,
                                                     std::make_shared<vaylo::VayloLogData>(kind, *clock));
        };
        // Two records reach main, and are handled there, while the first
        // settings are being applied: before the gate opens they wait, and
        // the drain filters them with these settings.
        manager->setBeforeGateOpensForTesting([&record, &main, sender = manager.get()] {
            sender->sendLog(record(vaylo::LogSubType::redirect));
            sender->sendLog(record(vaylo::LogSubType::beaconAlert));
            main->sync([] {});
        });
        manager->updateParameters(std::make_shared<vaylo::VayloAnalyticsParameters>(
            vaylo::VayloAnalyticsParameters::Network::ALL, 1000, 200, 0, false, 200,
            std::vector<std::string>{"REDIRECT"}, nullptr));
        // The drain runs on main; a kept record is encoded on the work queue,
        // then written by the group write it queues there.
        for (int round = 0; round < 3; ++round) {
            work->sync([] {});
            main->sync([] {});
        }
        work->sync([] {});
        for (const auto& row : manager->dbLogManager()->getLogOrderedByDate(-1)) stored.push_back(std::get<2>(row));
    }
    platform::install(world.services());
    VayloInitializer::resetSharedForTesting();

    ASSERT_EQ(stored.size(), 1u);
    EXPECT_NE(stored[0].find("BEACON_ALERT"), std::string::npos);
}

} // namespace

} // namespace ORVANE_UNITY_ID

// The notification filters' decisions and the capping store's clean-up.
//
// Decisions: createNewNotification through the global chain (the disabled
// switch and the recurrence by default, the switch enabled; both stock
// anti-spam filters made active by settings, with limits that never refuse;
// every campaign with an interval covering now, so every filter is asked),
// then through the campaign chain (cool-down and cap, always active) over the
// capping store on the simulated world's disk, holding the rows of 1,000
// campaigns. Decisions per second; goal: at least 20,000.
//
// Clean-up: cleanEndedCampaigns() over 10,000 ended campaigns among 10,000
// live ones; its time (the rows are written again, untimed, before each run).
//
// Both cases write their rows one by one, each synced to disk, so the suite's
// brief run writes a tenth of them (100 campaigns; 2,000 rows, cleaned once):
// a busy disk stretches the writing, not what is measured.
#include "OrvaneActions/model/Campaign.hpp"
#include "OrvaneActions/model/Interval.hpp"
#include "OrvaneActions/model/PlaceNotification.hpp"
#include "OrvaneActions/model/db/CampaignDatabaseHolder.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterChain.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterDisabled.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterParameters.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterRecurrence.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterSpamMaxFilter.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterSpamTimeFilter.hpp"
#include "OrvaneActions/notification/filters/campaign/NotificationFilterCampaignCooldownTimer.hpp"
#include "OrvaneActions/notification/filters/campaign/NotificationFilterCampaignSpamMax.hpp"
#include "OrvaneCommon/DataHolderUserDefaults.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/sim/World.hpp"
#include "support/BenchContents.hpp"

#include <benchmark/benchmark.h>

#include <any>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using orvane::JsonValue;
using orvane::ValueMap;

using benchsupport::BenchCampaign;
using benchsupport::BenchNotification;
using benchsupport::permissiveCampaignFilters;

void BM_CreateNewNotificationThroughBothChains(benchmark::State& state) {
    platform::sim::World world;
    orvane::GlobalLogger::shared().setMinimumLevel(orvane::LogLevel::warning);

    orvane::NotificationFilterChain<orvane::DataHolderUserDefaults> global;
    global.registerDefaultFilter(orvane::AnyNotificationFilter<orvane::DataHolderUserDefaults>(
        std::make_shared<orvane::NotificationFilterDisabled>()));
    global.registerDefaultFilter(orvane::AnyNotificationFilter<orvane::DataHolderUserDefaults>(
        std::make_shared<orvane::NotificationFilterRecurrence>()));
    global.registerNotificationFilter(std::make_shared<orvane::NotificationFilterSpamMaxFilter>(3, 3600));
    global.registerNotificationFilter(std::make_shared<orvane::NotificationFilterSpamTimeFilter>(0, 0));
    global.updateParameters(std::any(std::vector<std::shared_ptr<orvane::NotificationFilterParameters>>{
        std::make_shared<orvane::NotificationFilterParameters>(
            "spamMaxFilter", ValueMap{{"maxNumberNotifications", JsonValue::integer(-1)}}),
        std::make_shared<orvane::NotificationFilterParameters>("spamTimeFilter", ValueMap{})}));
    global.load(std::make_shared<orvane::DataHolderUserDefaults>());

    auto store = std::make_shared<orvane::CampaignDatabaseHolder>();
    orvane::NotificationFilterChain<orvane::CampaignDatabaseHolder> campaigns;
    campaigns.registerDefaultFilter(orvane::AnyNotificationFilter<orvane::CampaignDatabaseHolder>(
        std::make_shared<orvane::NotificationFilterCampaignCooldownTimer>()));
    campaigns.registerDefaultFilter(orvane::AnyNotificationFilter<orvane::CampaignDatabaseHolder>(
        std::make_shared<orvane::NotificationFilterCampaignSpamMax>()));
    campaigns.load(store);

    // 1,000 campaigns, each with its rows written by one created notification.
    const int campaignCount = std::getenv("ORVANE_BENCH_SMOKE") != nullptr ? 100 : 1000;
    std::vector<std::shared_ptr<orvane::PlaceNotification>> notifications;
    for (int i = 0; i < campaignCount; ++i) {
        auto campaign =
            std::make_shared<BenchCampaign>("campaign-" + std::to_string(i), 0.0, permissiveCampaignFilters());
        notifications.push_back(std::make_shared<BenchNotification>("place", "n-" + std::to_string(i), campaign));
        campaigns.onNotificationCreated(notifications.back(), true);
    }

    std::size_t next = 0;
    std::size_t allowed = 0;
    for (auto _ : state) {
        const auto& notification = notifications[next];
        if (global.createNewNotification(notification) && campaigns.createNewNotification(notification)) ++allowed;
        next = (next + 1) % notifications.size();
    }
    if (allowed != static_cast<std::size_t>(state.iterations())) state.SkipWithError("a decision refused");
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("decisions (goal: 20,000/s)");
}
BENCHMARK(BM_CreateNewNotificationThroughBothChains);

void BM_CleanEndedCampaigns(benchmark::State& state) {
    platform::sim::World world;
    auto store = std::make_shared<orvane::CampaignDatabaseHolder>();
    const double now = world.now();
    const auto rows = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        store->deleteAll();
        for (std::int64_t i = 0; i < rows; ++i) {
            const bool ended = i % 2 == 0;
            const BenchCampaign campaign("campaign-" + std::to_string(i), ended ? now - 60 : now + 86400, {});
            store->addCampaign(campaign, "coolDownTimer", "{}");
        }
        state.ResumeTiming();
        if (!store->cleanEndedCampaigns()) state.SkipWithError("nothing was cleaned");
    }
    state.SetLabel(std::to_string(rows / 2) + " ended among " + std::to_string(rows) + " rows");
}
BENCHMARK(BM_CleanEndedCampaigns)
    ->ArgName("rows")
    ->Apply([](benchmark::internal::Benchmark* cases) {
        const bool smoke = std::getenv("ORVANE_BENCH_SMOKE") != nullptr;
        cases->Arg(smoke ? 2000 : 20000)->Iterations(smoke ? 1 : 2);
    })
    ->Unit(benchmark::kMillisecond);

} // namespace

// One treatment of a list of background contents by the multi-notification
// manager, as the facade sets it up: the global chain with the disabled switch
// (switched to enabled) and the recurrence by default, the campaign chain with
// the cool-down and the cap (values that never refuse) over the capping store,
// a place JSON manager registered, the four content lists on the simulated
// world's disk, the manager loaded once before. Every campaign has an interval
// covering now, so every filter is asked. Each timed treatment is followed by
// world.runUntilIdle(): the task's callback, the centre's answers, the
// scheduling and the finalisation it caused are counted with it.
//
// Two roads, for lists of 10 and 100 contents:
//  - repeated: the same list each time, so nothing is new;
//  - alternating: two disjoint lists A, B, A, B..., each content at a place of
//    its own, so every treatment withdraws the other list's notifications and
//    launches its own.
// Treatments per second. The floor beside it is the I/O an alternating
// treatment must do, made directly: its three list files written whole (the
// received, displayed and to-finalise lists of the same contents, by a store
// that has written nothing yet) and its one commit of the capping store (two
// filter rows a campaign updated in one transaction). (A manager's store
// writes only the lists whose files do not hold them already, so a treatment
// that changes nothing writes no file and commits nothing.)
// Goal: within 2x of the floor.
//
// The files and the database are synced for real (the simulated world's
// folder is on disk), so wall-clock time mostly measures the disk: each case
// reports the wall-clock time ("Time") and the CPU time of the thread that
// runs it all ("CPU") side by side; the ratio of the CPU times speaks of the
// code. Each case also reports the atomic file writes it made per iteration
// ("file_writes").
//
// A last road, for lists of 1,000, 10,000 and 100,000 contents, is the
// displayed list's turnover alone: alternating lists through a manager with
// no filter, no capping store and no JSON manager (so no file), each
// treatment withdrawing the N notifications displayed and displaying N new
// ones; with a dwell time of 5 s, the N new ones wait in the to-finalise list
// until a load() 5 s later finalises them. Reports the CPU time per content
// ("us_per_content") and its ratio to the 1,000-content case's of the same
// dwell time, run first ("vs_1000"; goal: at most 2, the cost of a content
// does not grow with the list).
#include "OrvaneActions/model/Campaign.hpp"
#include "OrvaneActions/model/db/CampaignDatabaseHolder.hpp"
#include "OrvaneActions/model/DisplayPlaceNotificationDelegate.hpp"
#include "OrvaneActions/model/Interval.hpp"
#include "OrvaneActions/model/NotificationTask.hpp"
#include "OrvaneActions/model/PlaceJsonManager.hpp"
#include "OrvaneActions/model/PlaceNotification.hpp"
#include "OrvaneActions/model/PlaceNotificationImage.hpp"
#include "OrvaneActions/notification/MultiNotificationManager.hpp"
#include "OrvaneActions/notification/NotificationManagerDataHolder.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterDisabled.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterRecurrence.hpp"
#include "OrvaneActions/notification/filters/campaign/NotificationFilterCampaignCooldownTimer.hpp"
#include "OrvaneActions/notification/filters/campaign/NotificationFilterCampaignSpamMax.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/FileStatus.hpp"
#include "platform/sim/World.hpp"
#include "support/BenchContents.hpp"
#include "support/ProcessCpu.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstddef>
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
using Notifications = orvane::MultiNotificationManager::Notifications;
using Contents = orvane::MultiNotificationManager::Contents;

constexpr const char* kGoal = "treatments; goal: within 2x of the floor";

using benchsupport::BenchCampaign;
using benchsupport::BenchNotification;

// The host's JSON form of a content: its ids and its campaign's.
class BenchJsonManager final : public orvane::PlaceJsonManager {
public:
    std::string placeInformationToJson(const std::shared_ptr<orvane::PlaceInformation>& placeInformation) override {
        nlohmann::ordered_json json;
        json["uniqId"] = placeInformation->getUniqId();
        json["placeId"] = placeInformation->getPlaceId();
        const auto notification = std::dynamic_pointer_cast<orvane::PlaceNotification>(placeInformation);
        if (const auto campaign = notification ? notification->getCampaign() : nullptr) {
            json["campaignId"] = campaign->getId();
        }
        if (const auto date = placeInformation->getDeliveredDate()) json["deliveredDate"] = *date;
        return json.dump();
    }

    std::shared_ptr<orvane::PlaceInformation> jsonToPlaceInformation(const std::string& text) override {
        const auto json = nlohmann::json::parse(text, nullptr, false);
        if (!json.is_object() || !json.contains("uniqId") || !json["uniqId"].is_string() || !json.contains("placeId") ||
            !json["placeId"].is_string()) {
            return nullptr;
        }
        std::shared_ptr<orvane::Campaign> campaign;
        if (json.contains("campaignId") && json["campaignId"].is_string()) {
            campaign = std::make_shared<BenchCampaign>(json["campaignId"].get<std::string>(), 0.0,
                                                       benchsupport::permissiveCampaignFilters());
        }
        auto content = std::make_shared<BenchNotification>(json["placeId"].get<std::string>(),
                                                           json["uniqId"].get<std::string>(), campaign);
        if (json.contains("deliveredDate") && json["deliveredDate"].is_number()) {
            content->setDeliveredDate(json["deliveredDate"].get<double>());
        }
        return content;
    }
};

// Hands each notification back at once (no image to fetch).
class BenchTask final : public orvane::NotificationTask {
public:
    void launchNotificationTask(
        const std::shared_ptr<orvane::PlaceNotification>& placeNotification,
        const std::shared_ptr<orvane::DisplayPlaceNotificationDelegate>& displayPlaceNotificationDelegate) override {
        displayPlaceNotificationDelegate->displayPlaceNotification(
            std::make_shared<orvane::PlaceNotificationImage>(placeNotification));
    }
};

// `count` contents, each at a place and in a campaign of its own, with a
// dwell time of `dwellSeconds`.
Notifications contents(const std::string& prefix, int count, int dwellSeconds = 0) {
    Notifications list;
    for (int i = 0; i < count; ++i) {
        const std::string id = prefix + std::to_string(i);
        auto content = std::make_shared<BenchNotification>(
            "place-" + id, "content-" + id,
            std::make_shared<BenchCampaign>("campaign-" + id, 0.0, benchsupport::permissiveCampaignFilters()));
        content->setDwellTime(dwellSeconds * 1000);
        list.push_back(std::move(content));
    }
    return list;
}

// The manager as the facade sets it up, loaded.
std::shared_ptr<orvane::MultiNotificationManager> loadedManager(platform::sim::World& world) {
    auto manager =
        orvane::MultiNotificationManager::create(world.keyValueStores().standardStore(), std::make_shared<BenchTask>());
    auto disabled = std::make_shared<orvane::NotificationFilterDisabled>();
    manager->configureDefaultStrategiesFilters(
        {orvane::NotificationManager::GlobalFilter(disabled),
         orvane::NotificationManager::GlobalFilter(std::make_shared<orvane::NotificationFilterRecurrence>())});
    manager->registerNotificationFilterCampaign(orvane::NotificationManager::CampaignFilter(
        std::make_shared<orvane::NotificationFilterCampaignCooldownTimer>()));
    manager->registerNotificationFilterCampaign(
        orvane::NotificationManager::CampaignFilter(std::make_shared<orvane::NotificationFilterCampaignSpamMax>()));
    manager->registerPlaceJsonManager(std::make_shared<BenchJsonManager>());
    manager->load();
    world.runUntilIdle();
    disabled->setIsDisabled(false);
    return manager;
}

// Debug lines off; the library's own property list in place.
void prepare(platform::sim::World& world) {
    orvane::GlobalLogger::shared().setMinimumLevel(orvane::LogLevel::warning);
    world.files().useShippedBundleResources();
}

std::size_t fileWrites(platform::sim::World& world) {
    return world.files().stepCount(platform::FileStep::rename);
}

void report(benchmark::State& state, std::size_t writes, const char* label) {
    state.SetItemsProcessed(state.iterations());
    state.counters["file_writes"] = benchmark::Counter(static_cast<double>(writes), benchmark::Counter::kAvgIterations);
    state.SetLabel(label);
}

void BM_MultiTreatmentRepeatedList(benchmark::State& state) {
    platform::sim::World world;
    prepare(world);
    const int size = static_cast<int>(state.range(0));
    auto manager = loadedManager(world);
    const auto list = contents("a", size);
    // The first treatment launches them all; from then on nothing is new.
    if (manager->multiTreatment(list) != size) state.SkipWithError("the first treatment did not launch every content");
    world.runUntilIdle();

    std::int64_t launched = 0;
    const auto writesBefore = fileWrites(world);
    for (auto _ : state) {
        launched += manager->multiTreatment(list);
        world.runUntilIdle();
    }
    if (launched != 0) state.SkipWithError("a repeated content was launched again");
    if (manager->notificationDisplayedCount() != size) state.SkipWithError("the displayed list lost contents");
    report(state, fileWrites(world) - writesBefore, kGoal);
}
BENCHMARK(BM_MultiTreatmentRepeatedList)->Arg(10)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MultiTreatmentAlternatingLists(benchmark::State& state) {
    platform::sim::World world;
    prepare(world);
    const int size = static_cast<int>(state.range(0));
    auto manager = loadedManager(world);
    const Notifications lists[] = {contents("a", size), contents("b", size)};
    manager->multiTreatment(lists[1]);
    world.runUntilIdle();

    std::size_t next = 0;
    std::int64_t launched = 0;
    const auto writesBefore = fileWrites(world);
    for (auto _ : state) {
        launched += manager->multiTreatment(lists[next]);
        world.runUntilIdle();
        next ^= 1U;
    }
    if (launched != state.iterations() * size) state.SkipWithError("a treatment did not launch its whole list");
    if (manager->notificationDisplayedCount() != size) state.SkipWithError("the other list was not withdrawn");
    report(state, fileWrites(world) - writesBefore, kGoal);
}
BENCHMARK(BM_MultiTreatmentAlternatingLists)->Arg(10)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TreatmentIoFloor(benchmark::State& state) {
    platform::sim::World world;
    prepare(world);
    const int size = static_cast<int>(state.range(0));
    const auto json = std::make_shared<BenchJsonManager>();
    const auto list = contents("a", size);
    const Contents same(list.begin(), list.end());
    const char* const filters[] = {orvane::NotificationFilterCampaignCooldownTimer::FILTER_NAME,
                                   orvane::NotificationFilterCampaignSpamMax::FILTER_NAME};
    orvane::CampaignDatabaseHolder capping;
    for (const auto& notification : list) {
        for (const char* filter : filters) capping.addCampaign(*notification->getCampaign(), filter, "{}");
    }
    std::int64_t round = 0;
    std::int64_t updated = 0;
    const auto writesBefore = fileWrites(world);
    for (auto _ : state) {
        // A new store each time: a store does not write again what its files
        // already hold, and the floor is the three files written whole.
        orvane::NotificationManagerDataHolder store;
        store.registerPlaceJsonManager(json);
        store.save(same);
        store.saveDisplayedContent(same);
        store.saveToFinaliseContent(same);
        const std::string values = "{\"round\":" + std::to_string(++round) + "}";
        capping.batch([&] {
            for (const auto& notification : list) {
                for (const char* filter : filters) {
                    updated += capping.updateCampaign(notification->getCampaign()->getId(), filter, values);
                }
            }
        });
    }
    const auto writes = fileWrites(world) - writesBefore;
    orvane::NotificationManagerDataHolder reader;
    reader.registerPlaceJsonManager(json);
    if (reader.getLastDisplayedContent().size() != same.size())
        state.SkipWithError("the displayed list was not written");
    if (updated != state.iterations() * 2 * size) state.SkipWithError("a capping row was not updated");
    report(state, writes, "the floor");
}
BENCHMARK(BM_TreatmentIoFloor)->Arg(10)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

// The 1,000-content cases' CPU time per content, without and with a dwell
// time, once they have run.
double turnoverReference[2] = {0, 0};

void BM_DisplayedListTurnover(benchmark::State& state) {
    platform::sim::World world;
    prepare(world);
    const int size = static_cast<int>(state.range(0));
    const int dwell = static_cast<int>(state.range(1));
    auto manager =
        orvane::MultiNotificationManager::create(world.keyValueStores().standardStore(), std::make_shared<BenchTask>());
    manager->load();
    // A treatment, then the finalisation of what it displays.
    const auto turn = [&](const Notifications& list) {
        const int launched = manager->multiTreatment(list);
        world.runUntilIdle();
        if (dwell > 0) {
            world.advance(dwell);
            manager->load();
            world.runUntilIdle();
        }
        return launched;
    };
    const Notifications lists[] = {contents("a", size, dwell), contents("b", size, dwell)};
    turn(lists[1]);
    if (manager->notificationDisplayedCount() != size) state.SkipWithError("the first list was not displayed");

    std::size_t next = 0;
    std::int64_t launched = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double start = orvane::bench::processCpuSeconds();
        launched += turn(lists[next]);
        cpu += orvane::bench::processCpuSeconds() - start;
        next ^= 1U;
    }
    if (launched != state.iterations() * size) state.SkipWithError("a treatment did not launch its whole list");
    if (manager->notificationDisplayedCount() != size) state.SkipWithError("the other list was not withdrawn");
    if (!manager->getContentToFinalise().empty()) state.SkipWithError("a content was left to finalise");
    const double perContent = cpu / static_cast<double>(state.iterations()) / size;
    state.counters["us_per_content"] = perContent * 1e6;
    double& reference = turnoverReference[dwell > 0 ? 1 : 0];
    if (size == 1000) reference = perContent;
    if (reference > 0) {
        state.counters["vs_1000"] = perContent / reference;
        state.counters["goal_max"] = 2;
    }
    state.SetLabel(dwell > 0 ? "N withdrawn, N kept to finalise and displayed per treatment; CPU user+sys"
                             : "N withdrawn and N displayed per treatment, no filter or file; CPU user+sys");
}
// The suite's brief run leaves out the 100,000-content cases: they take half
// a minute, and the smaller two already show the cost per content.
BENCHMARK(BM_DisplayedListTurnover)
    ->ArgNames({"contents", "dwell_s"})
    ->Apply([](benchmark::internal::Benchmark* cases) {
        const bool smoke = std::getenv("ORVANE_BENCH_SMOKE") != nullptr;
        for (const std::int64_t dwell : {0, 5}) {
            for (const std::int64_t size : {1000, 10000, 100000}) {
                if (!smoke || size < 100000) cases->Args({size, dwell});
            }
        }
    })
    ->Unit(benchmark::kMillisecond);

} // namespace

// The analytics manager's two costs beside the log queue's own.
//
// Batch body: one upload's body built from 200 stored rows of about 800
// bytes (read oldest first, each row's age written and the row checked to be
// one JSON object, joined), microseconds per batch, beside its floor: the
// same read and join without the age and the check, in the same run
// ("ratio"). No goal: a batch is built once per upload, a fraction of a
// millisecond beside the upload's own time on the network, and the check
// that costs the difference keeps a damaged row out of the body.
//
// Records stored: records handed to sendLog() until their rows are written,
// on the Linux executors (main and the work queue on threads of their own),
// records per second, beside the log queue's own saveLog() of the same text
// one by one, in the same run. Goal: at least 0.8 x ("ratio"): the gate, the
// filters and the enrichment cost little beside the store.
#include "OrvaneCommon/DispatchQueue.hpp"
#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "VayloAnalytics/DbLogManager.hpp"
#include "VayloAnalytics/VayloAnalyticsManager.hpp"
#include "VayloAnalytics/model/log/VayloLogData.hpp"
#include "VayloConnection/VayloInitializer.hpp"
#include "platform/Platform.hpp"
#include "platform/linux/ThreadedTaskRunner.hpp"
#include "platform/sim/World.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using vaylo::VayloAnalyticsManager;
using vaylo::VayloInitializer;

constexpr int kBatchRows = 200;
constexpr int kRecordsPerRound = 1000;

// A stored record of about 800 bytes, as the manager writes one.
std::string storedRecord(int n) {
    std::string text = R"({"t":"app_mobile","d":1734000000000,"data":{"subtype":"CONTEXT","ua":"Host/1.0 Linux",)"
                       R"("application_name":"Host","application_version":"1.0","lib_version":"0.1.0",)"
                       R"("date":1734000000000,"phone_date":1734000000000,"network_status":4,)"
                       R"("phone_id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","vaylo_id":null,"app_state":"fg",)"
                       R"("time_in_db":-1,"battery_level":80,"charging_status":1,"airplane_status":false,"n":)";
    text += std::to_string(n);
    text += R"(,"context":")";
    while (text.size() < 795) text += "abcdefghij";
    text.resize(795);
    text += "\"}}";
    return text;
}

std::shared_ptr<vaylo::VayloAnalyticsParameters> quietSettings() {
    // No upload starts on its own: the window stays closed for a day.
    return std::make_shared<vaylo::VayloAnalyticsParameters>(vaylo::VayloAnalyticsParameters::Network::ALL, 1000000,
                                                             kBatchRows, 86400000, false, 200, std::nullopt, nullptr);
}

// A manager over 200 stored rows, on the simulated world.
struct BatchFixture {
    BatchFixture() {
        std::vector<std::string> rows;
        for (int i = 0; i < kBatchRows; ++i) rows.push_back(storedRecord(i));
        manager->dbLogManager()->saveLogs(rows);
        world.advance(1.5);
    }
    ~BatchFixture() { VayloInitializer::resetSharedForTesting(); }

    platform::sim::World world;
    std::shared_ptr<VayloInitializer> initializer = VayloInitializer::shared();
    std::shared_ptr<VayloAnalyticsManager> manager = VayloAnalyticsManager::create(
        initializer, initializer->analyticsInfo(), std::make_shared<orvane::TimeProviderAbsolute>());
};

// The floor: the rows read and joined as they are.
std::string floorBody(vaylo::DbLogManager& store) {
    const auto rows = store.getLogOrderedByDate(kBatchRows);
    std::size_t size = 16;
    for (const auto& row : rows) size += std::get<2>(row).size() + 1;
    std::string body;
    body.reserve(size);
    body = "{\"list\":[";
    bool first = true;
    for (const auto& row : rows) {
        if (!first) body += ',';
        first = false;
        body += std::get<2>(row);
    }
    body += "]}";
    return body;
}

void BM_BatchBody(benchmark::State& state) {
    BatchFixture fixture;
    for (auto _ : state) {
        auto logs = fixture.manager->formatLogs();
        if (!logs || logs->ids.size() != kBatchRows) state.SkipWithError("the batch lost rows");
        benchmark::DoNotOptimize(logs);
    }
    state.SetLabel("200 rows of 800 bytes: read, age, check, join");
}
BENCHMARK(BM_BatchBody)->Unit(benchmark::kMicrosecond);

void BM_BatchBodyFloor(benchmark::State& state) {
    BatchFixture fixture;
    for (auto _ : state) benchmark::DoNotOptimize(floorBody(*fixture.manager->dbLogManager()));
    state.SetLabel("200 rows of 800 bytes: read, join");
}
BENCHMARK(BM_BatchBodyFloor)->Unit(benchmark::kMicrosecond);

// Both, alternated in one run, and their ratio.
void BM_BatchBodyBesideFloor(benchmark::State& state) {
    BatchFixture fixture;
    Clock::duration whole{};
    Clock::duration floor{};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(fixture.manager->formatLogs());
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(floorBody(*fixture.manager->dbLogManager()));
        const auto end = Clock::now();
        whole += middle - start;
        floor += end - middle;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["batch_us"] = std::chrono::duration<double, std::micro>(whole).count() / n;
    state.counters["floor_us"] = std::chrono::duration<double, std::micro>(floor).count() / n;
    state.counters["ratio"] = std::chrono::duration<double>(whole) / std::chrono::duration<double>(floor);
}
BENCHMARK(BM_BatchBodyBesideFloor)->Unit(benchmark::kMicrosecond);

// The world's stores and device with the Linux executors behind the queues.
struct ThreadedFixture {
    ThreadedFixture() {
        auto services = std::make_shared<platform::Services>(*world.services());
        services->runners = std::make_shared<platform::linuxos::ThreadedTaskRunnerFactory>();
        platform::install(services);
        initializer = VayloInitializer::shared();
        vaylo::VayloConfiguration configuration;
        configuration.applicationName = "Host";
        configuration.userAgent = "Host/1.0 Linux";
        configuration.waitForOptins = false;
        initializer->prepare(configuration);
        initializer->optinManager()->setOptinAccepted(vaylo::Optin::userData, true);
        initializer->optinManager()->setOptinAccepted(vaylo::Optin::deviceStatus, true);
        manager = VayloAnalyticsManager::create(initializer, initializer->analyticsInfo(), clock);
        manager->updateParameters(quietSettings());
        drain();
        // The text the manager stores for one record, for the store's own
        // saveLog beside it.
        auto log = record();
        log->enrich(*initializer->analyticsInfo(), *initializer->serverTimeProvider(), true, false, "fg", "user");
        nlohmann::ordered_json json;
        (void)log->encode(json);
        text = json.dump();
        store = std::make_shared<vaylo::DbLogManager>(clock, world.files().applicationSupportDirectory() / "own");
    }
    ~ThreadedFixture() {
        manager.reset();
        platform::install(world.services());
        VayloInitializer::resetSharedForTesting();
    }

    std::shared_ptr<vaylo::VayloLog> record() const {
        return std::make_shared<vaylo::VayloLog>(
            vaylo::LogType::appMobile, std::make_shared<vaylo::VayloLogData>(vaylo::LogSubType::context, *clock));
    }
    // Until every record handed over is written: main, then the work queue
    // twice (the writes that its storage steps queue come after them).
    void drain() const {
        orvane::DispatchQueueUtils::main()->sync([] {});
        orvane::DispatchQueueUtils::userInitiated()->sync([] {});
        orvane::DispatchQueueUtils::userInitiated()->sync([] {});
    }
    Clock::duration sendRound() const {
        const auto start = Clock::now();
        for (int i = 0; i < kRecordsPerRound; ++i) manager->sendLog(record());
        drain();
        return Clock::now() - start;
    }
    Clock::duration saveRound() const {
        const auto start = Clock::now();
        for (int i = 0; i < kRecordsPerRound; ++i) benchmark::DoNotOptimize(store->saveLog(text));
        return Clock::now() - start;
    }

    platform::sim::World world;
    std::shared_ptr<orvane::TimeProviderAbsolute> clock = std::make_shared<orvane::TimeProviderAbsolute>();
    std::shared_ptr<VayloInitializer> initializer;
    std::shared_ptr<VayloAnalyticsManager> manager;
    std::shared_ptr<vaylo::DbLogManager> store;
    std::string text;
};

void BM_SendLogToStoredRowBesideSaveLog(benchmark::State& state) {
    ThreadedFixture fixture;
    Clock::duration sending{};
    Clock::duration saving{};
    for (auto _ : state) {
        sending += fixture.sendRound();
        saving += fixture.saveRound();
    }
    const double records = static_cast<double>(state.iterations()) * kRecordsPerRound;
    const double sendRate = records / std::chrono::duration<double>(sending).count();
    const double saveRate = records / std::chrono::duration<double>(saving).count();
    state.counters["sendLog_per_s"] = sendRate;
    state.counters["saveLog_per_s"] = saveRate;
    state.counters["ratio"] = sendRate / saveRate;
    state.counters["goal_min"] = 0.8;
    state.SetLabel(std::to_string(fixture.text.size()) + "-byte records, 1000 a round");
}
BENCHMARK(BM_SendLogToStoredRowBesideSaveLog)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

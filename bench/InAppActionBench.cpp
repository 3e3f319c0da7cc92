// The in-app action manager's foreground delivery in its steady state: 50
// in-app contents under "=", all in proximity at their desired class, a
// listener installed and one of them the current action, kept delivery after
// delivery (its condition holds). Each delivery updates the 50 contents'
// conditions, finds the current action among them and keeps it. Beside it,
// the conditions cache's update of the same 50 contents alone. Debug lines
// are off (every line goes through the logger's lazy form).
//
// Lists per second (items) and the time per content; goal: at least 100,000
// lists a second, 200 ns a content. goal_ratio: time per list over the 10 µs
// goal (below 1 meets it).
#include "OrvaneActions/inappaction/InAppActionConditionsCache.hpp"
#include "OrvaneActions/inappaction/InAppActionManager.hpp"
#include "OrvaneActions/model/PlaceInAppAction.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/MemoryKeyValueStores.hpp"
#include "platform/sim/World.hpp"
#include "support/BenchContents.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kContents = 50;
constexpr double kGoalSecondsPerList = 10e-6;

// A host content: ids of 24 characters, as content ids usually are, near
// (class 2) and wanting near.
class BenchInAppAction final : public benchsupport::BenchPlaceContent<orvane::PlaceInAppAction> {
public:
    explicit BenchInAppAction(int index) : BenchPlaceContent("place-" + std::to_string(index), uniqIdOf(index)) {}
    std::shared_ptr<orvane::PlaceContent> duplicate() const override {
        return std::make_shared<BenchInAppAction>(*this);
    }
    bool isInApp() const override { return true; }
    int getPlaceProximity() const override { return 2; }
    std::string getDefaultConditions() const override { return "="; }
    std::string getCustomConditions() const override { return ""; }
    bool hasCustomConditions() const override { return false; }
    std::string getAction() const override { return "open"; }
    std::int64_t getActionProximity() const override { return 2; }

private:
    static std::string uniqIdOf(int index) {
        char id[32];
        std::snprintf(id, sizeof id, "64f1c0ffee00000000%06d", index);
        return id;
    }
};

// Accepts only the content in the middle of the list, and keeps it.
class BenchListener final : public orvane::InAppActionDelegate {
public:
    explicit BenchListener(std::string accepted) : accepted_(std::move(accepted)) {}
    bool createInAppAction(const std::shared_ptr<orvane::PlaceInAppAction>& action,
                           const std::shared_ptr<orvane::InAppActionStatusManagerDelegate>&) override {
        return action->getUniqId() == accepted_;
    }
    bool removeInAppAction(const std::shared_ptr<orvane::PlaceInAppAction>&, std::int64_t) override { return false; }

private:
    std::string accepted_;
};

void setCounters(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations());
    state.counters["ns_per_content"] = benchmark::Counter(static_cast<double>(state.iterations()) * kContents,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["goal_ratio"] = benchmark::Counter(static_cast<double>(state.iterations()) * kGoalSecondsPerList,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_InAppDeliverySteadyState(benchmark::State& state) {
    platform::sim::World world;
    orvane::GlobalLogger::shared().setMinimumLevel(orvane::LogLevel::warning);
    orvane::InAppActionManager manager(std::make_shared<platform::MemoryKeyValueStore>());
    std::vector<orvane::PlaceContentPtr> contents;
    for (int index = 0; index < kContents; ++index) contents.push_back(std::make_shared<BenchInAppAction>(index));
    manager.setInAppActionDelegate(std::make_shared<BenchListener>(contents[kContents / 2]->getUniqId()));
    // The hysteresis makes the contents ready after a few deliveries.
    for (int warmUp = 0; warmUp < 8 && !manager.getCurrentPlaceInAppAction(); ++warmUp) {
        manager.proximityContentsInForeground(contents);
    }
    if (!manager.getCurrentPlaceInAppAction()) {
        state.SkipWithError("no current in-app action after the warm-up");
        return;
    }
    for (auto _ : state) manager.proximityContentsInForeground(contents);
    if (!manager.getCurrentPlaceInAppAction()) state.SkipWithError("the current in-app action was lost");
    setCounters(state);
}
BENCHMARK(BM_InAppDeliverySteadyState);

void BM_InAppConditionsCacheUpdate(benchmark::State& state) {
    platform::sim::World world;
    orvane::GlobalLogger::shared().setMinimumLevel(orvane::LogLevel::warning);
    orvane::InAppActionConditionsCache cache;
    std::vector<std::shared_ptr<orvane::PlaceInAppAction>> places;
    for (int index = 0; index < kContents; ++index) places.push_back(std::make_shared<BenchInAppAction>(index));
    cache.updatePlacesInAppActionConditionsIfNeeded(places);
    for (auto _ : state) cache.updatePlacesInAppActionConditionsIfNeeded(places);
    setCounters(state);
}
BENCHMARK(BM_InAppConditionsCacheUpdate);

} // namespace

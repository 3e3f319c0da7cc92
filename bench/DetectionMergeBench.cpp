// One merge of a detection manager's report through the place detection
// facade: merge, sort, live events, and resolution by a resolver whose cache
// already holds every place, down to the foreground consumer, with the
// simulated world driven until idle after each report. Reports per second.
//
// Steady: the same report every time (a ranging pass where nothing moved).
// Changing: each report is one of four, with new objects, other signal
// strengths and distances, and a tenth of the places swapped for others (a
// ranging pass where the shopper walks). For 1,000 places the resolver's
// cache, which keeps 100 entries in the kit, is raised to hold them all, so
// that the merge is measured and not a provider round trip.
//
// goal_ratio on the 100-place runs: time per report over the 50 µs goal.
#include "OrvaneCommon/AnyDetectionManager.hpp"
#include "OrvaneCommon/AnyInProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/DetectionManager.hpp"
#include "OrvaneCommon/InProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/PlaceBeacon.hpp"
#include "OrvaneCommon/PlaceLocation.hpp"
#include "OrvaneDetection/PlaceDetectionManager.hpp"
#include "platform/sim/World.hpp"
#include "OrvaneProvider/PlaceContentResolverWithDelegate.hpp"

#include <benchmark/benchmark.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

namespace {

class Geofence : public orvane::PlaceLocation {
public:
    Geofence(std::string id, double distance) : id_(std::move(id)), distance_(distance) {}
    std::string getId() const override { return id_; }
    bool liveEventEnable() const override { return true; }
    std::optional<double> getDistance() const override { return distance_; }

private:
    std::string id_;
    double distance_;
};

class Content : public orvane::PlaceContent {
public:
    explicit Content(std::string placeId) : placeId_(std::move(placeId)) {}
    std::string getPlaceId() const override { return placeId_; }
    std::string getUniqId() const override { return "content-" + placeId_; }
    std::shared_ptr<orvane::PlaceContent> duplicate() const override { return nullptr; }

private:
    std::string placeId_;
};

// Answers every fetch at once with one content per place.
class InstantProvider : public orvane::Provider {
public:
    void fetchContent(const std::string& fetchId, const std::vector<orvane::PlacePtr>& places,
                      const std::shared_ptr<orvane::GlobalContext>&,
                      const std::shared_ptr<orvane::Receiver>& receiver) override {
        std::vector<orvane::PlaceContentPtr> contents;
        contents.reserve(places.size());
        for (const auto& place : places) contents.push_back(std::make_shared<Content>(place->getId()));
        receiver->receiveUpdate(fetchId, contents, {});
    }
};

class Consumer : public orvane::InProximityInForegroundDelegate {
public:
    void proximityContentsInForeground(const std::vector<orvane::PlaceContentPtr>& contents) override {
        received += contents.size();
    }
    std::size_t received = 0;
};

class Detector : public orvane::DetectionManager {
public:
    void registerPlaceInProximityInForeground(
        const orvane::AnyPlaceInProximityInForegroundDelegate& delegate) override {
        foreground.push_back(delegate);
    }
    void registerPlaceInProximityInBackground(const orvane::AnyPlaceInProximityInBackgroundDelegate&) override {}
    void onAppInForeground() override {}
    void onAppInBackground() override {}
    void setProximityHealthCheckManager(std::shared_ptr<orvane::ProximityHealthCheckManager>) override {}
    void reset() override {}
    void updateParameters(const std::any&) override {}
    std::vector<orvane::AnyPlaceInProximityInForegroundDelegate> foreground;
};

// Half beacons, half geofences, in no particular order. `variant` changes the
// signal strengths and distances, and swaps every tenth place for another.
std::vector<orvane::PlacePtr> report(int size, int variant = 0) {
    std::vector<orvane::PlacePtr> places;
    places.reserve(static_cast<std::size_t>(size));
    const auto uuid = *platform::Uuid::parse("AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB");
    for (int i = 0; i < size; ++i) {
        const int id = (variant % 2 == 1 && i % 10 == 3) ? i + size : i;
        if (i % 2 == 0) {
            platform::Beacon beacon;
            beacon.proximityUUID = uuid;
            beacon.major = 1;
            beacon.minor = static_cast<std::uint16_t>(id);
            beacon.rssi = -40 - (i * 37 + variant * 11) % 60;
            places.push_back(orvane::PlaceBeacon::create(beacon));
        } else {
            places.push_back(
                std::make_shared<Geofence>("geofence-" + std::to_string(id), (i * 53 + variant * 29) % 500));
        }
    }
    return places;
}

constexpr double kGoalSeconds = 50e-6;

void runMerges(benchmark::State& state, int variants) {
    platform::sim::World world;
    auto resolver = orvane::PlaceContentResolverWithDelegate::create(std::make_shared<InstantProvider>());
    const int size = static_cast<int>(state.range(0));
    // Holds every place of the reports (the kit keeps 100).
    resolver->cacheForTesting().setCountLimit(static_cast<std::size_t>(2 * size));
    auto facade = std::make_shared<orvane::PlaceDetectionManager>(resolver);
    auto detector = std::make_shared<Detector>();
    auto consumer = std::make_shared<Consumer>();
    facade->addDetectionManager(orvane::AnyDetectionManager(detector, orvane::AnyDetectionManager::Hold::weak));
    facade->registerInProximityInForeground(orvane::AnyInProximityInForegroundDelegate(consumer));
    facade->onAppInForeground();

    const orvane::AnyDetectionManager self(detector, orvane::AnyDetectionManager::Hold::weak);
    std::vector<std::vector<orvane::PlacePtr>> reports;
    for (int v = 0; v < variants; ++v) reports.push_back(report(size, v));
    auto merger = detector->foreground.front();
    for (const auto& places : reports) { // warms the cache
        merger.placesInProximityInForeground(self, places);
        world.runUntilIdle();
    }

    std::size_t next = 0;
    const std::size_t before = consumer->received;
    for (auto _ : state) {
        merger.placesInProximityInForeground(self, reports[next]);
        world.runUntilIdle();
        next = (next + 1) % reports.size();
    }

    // Every report's contents reached the consumer.
    if (consumer->received - before != state.iterations() * static_cast<std::size_t>(size)) {
        state.SkipWithError("the contents of a report did not arrive");
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("reports");
    if (size == 100) {
        state.counters["goal_ratio"] = benchmark::Counter(static_cast<double>(state.iterations()) * kGoalSeconds,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

void BM_MergeSteadyReport(benchmark::State& state) {
    runMerges(state, 1);
}
BENCHMARK(BM_MergeSteadyReport)->Arg(10)->Arg(100)->Arg(1000);

void BM_MergeChangingReport(benchmark::State& state) {
    runMerges(state, 4);
}
BENCHMARK(BM_MergeChangingReport)->Arg(10)->Arg(100)->Arg(1000);

} // namespace

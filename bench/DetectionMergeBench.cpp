// One merge of a detection manager's report through the place detection
// facade: merge, sort, live events, and resolution by a resolver whose cache
// already holds every place, down to the foreground consumer. Reports per
// second. Note the resolver's cache keeps 100 places: at 1,000 places most of
// the report is asked again of the (instant) provider at every merge.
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

// Half beacons, half geofences, in no particular order.
std::vector<orvane::PlacePtr> report(int size) {
    std::vector<orvane::PlacePtr> places;
    places.reserve(static_cast<std::size_t>(size));
    const auto uuid = *platform::Uuid::parse("AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB");
    for (int i = 0; i < size; ++i) {
        if (i % 2 == 0) {
            platform::Beacon beacon;
            beacon.proximityUUID = uuid;
            beacon.major = 1;
            beacon.minor = static_cast<std::uint16_t>(i);
            beacon.rssi = -40 - (i * 37) % 60;
            places.push_back(orvane::PlaceBeacon::create(beacon));
        } else {
            places.push_back(std::make_shared<Geofence>("geofence-" + std::to_string(i), (i * 53) % 500));
        }
    }
    return places;
}

void BM_MergeReport(benchmark::State& state) {
    platform::sim::World world;
    auto resolver = orvane::PlaceContentResolverWithDelegate::create(std::make_shared<InstantProvider>());
    auto facade = std::make_shared<orvane::PlaceDetectionManager>(resolver);
    auto detector = std::make_shared<Detector>();
    auto consumer = std::make_shared<Consumer>();
    facade->addDetectionManager(orvane::AnyDetectionManager(detector, orvane::AnyDetectionManager::Hold::weak));
    facade->registerInProximityInForeground(orvane::AnyInProximityInForegroundDelegate(consumer));
    facade->onAppInForeground();

    const orvane::AnyDetectionManager self(detector, orvane::AnyDetectionManager::Hold::weak);
    const auto places = report(static_cast<int>(state.range(0)));
    auto merger = detector->foreground.front();
    merger.placesInProximityInForeground(self, places); // warms the cache

    for (auto _ : state) merger.placesInProximityInForeground(self, places);

    benchmark::DoNotOptimize(consumer->received);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("reports");
}
BENCHMARK(BM_MergeReport)->Arg(10)->Arg(100)->Arg(1000);

} // namespace

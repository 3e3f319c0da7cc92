// Throughput of resolve(places:) on the simulated scheduler: places per second
// with a warm cache (every place cached and valid), and with more distinct
// places than the cache holds (every place new to the cache each time).
#include "OrvaneCommon/Place.hpp"
#include "OrvaneCommon/PlaceContent.hpp"
#include "platform/sim/World.hpp"
#include "OrvaneProvider/PlaceContentResolver.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Each place differs only in its id; live events are reported off for every one.
class BenchPlace final : public orvane::Place {
public:
    explicit BenchPlace(std::string id) : id_(std::move(id)) {}
    std::string getId() const override { return id_; }
    bool liveEventEnable() const override { return false; }

private:
    std::string id_;
};

class BenchContent final : public orvane::PlaceContent {
public:
    BenchContent(std::string placeId, std::string uniqId) : placeId_(std::move(placeId)), uniqId_(std::move(uniqId)) {}
    std::string getPlaceId() const override { return placeId_; }
    std::string getUniqId() const override { return uniqId_; }
    // The copy is a new BenchContent with the same place id and uniq id.
    std::shared_ptr<orvane::PlaceContent> duplicate() const override {
        return std::make_shared<BenchContent>(placeId_, uniqId_);
    }

private:
    std::string placeId_;
    std::string uniqId_;
};

// Takes requests and never answers them.
class SilentProvider final : public orvane::Provider {
public:
    // Only counts the places asked for and never calls the receiver; BM_ResolveDistinctPlaces
    // checks this count against the number of resolutions.
    void fetchContent(const std::string&, const std::vector<orvane::PlacePtr>& places,
                      const std::shared_ptr<orvane::GlobalContext>&,
                      const std::shared_ptr<orvane::Receiver>&) override {
        requested += places.size();
    }
    std::size_t requested = 0;
};

// Ids are the prefix plus the index: for a count of 20 and "place-", they run from "place-0" to
// "place-19".
std::vector<orvane::PlacePtr> makePlaces(std::size_t count, const std::string& prefix) {
    std::vector<orvane::PlacePtr> places;
    places.reserve(count);
    for (std::size_t i = 0; i < count; ++i) places.push_back(std::make_shared<BenchPlace>(prefix + std::to_string(i)));
    return places;
}

void BM_ResolveWarmCache(benchmark::State& state) {
    platform::sim::World world;
    auto provider = std::make_shared<SilentProvider>();
    auto resolver = orvane::PlaceContentResolver::create(provider);
    const auto places = makePlaces(static_cast<std::size_t>(state.range(0)), "place-");

    // Warm the cache: ask once, then answer with two contents per place.
    resolver->resolve(places);
    // Two contents per place, with uniq ids such as "place-0-a" and "place-0-b", so 20 places give
    // 40 contents.
    std::vector<orvane::PlaceContentPtr> contents;
    for (const auto& place : places) {
        contents.push_back(std::make_shared<BenchContent>(place->getId(), place->getId() + "-a"));
        contents.push_back(std::make_shared<BenchContent>(place->getId(), place->getId() + "-b"));
    }
    // Answers the request from the first resolve with every content at once, which fills the cache
    // before timing starts.
    resolver->receiveUpdate("warm", contents, {});

    // Counts the contents returned over all timed resolutions; each warm resolution should return
    // all of them, 40 for 20 places.
    std::size_t found = 0;
    for (auto _ : state) {
        auto info = resolver->resolve(places);
        found += info->getContentPlaceList().size();
        benchmark::DoNotOptimize(info);
    }
    // With a warm cache, every iteration returns contents.size() entries; any shortfall means some
    // place was not served from the cache.
    if (found != state.iterations() * contents.size()) state.SkipWithError("the cache was not warm");
    // Items are places resolved, not contents returned, so the two benches report on the same
    // scale.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ResolveWarmCache)->Arg(20)->Arg(100);

// Uses its own resolver and provider, so no state carries over from the warm bench.
void BM_ResolveDistinctPlaces(benchmark::State& state) {
    platform::sim::World world;
    auto provider = std::make_shared<SilentProvider>();
    auto resolver = orvane::PlaceContentResolver::create(provider);
    const auto places = makePlaces(static_cast<std::size_t>(state.range(0)), "distinct-");

    for (auto _ : state) {
        auto info = resolver->resolve(places);
        benchmark::DoNotOptimize(info);
    }
    // More places than the cache holds: each resolution finds them all new.
    if (provider->requested != state.iterations() * places.size()) state.SkipWithError("places were not all new");
    // For Arg(1000), each iteration must have sent all 1000 places to the provider.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ResolveDistinctPlaces)->Arg(1000);

} // namespace

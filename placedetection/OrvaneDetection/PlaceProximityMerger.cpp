#include "OrvaneDetection/PlaceProximityMerger.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneDetection/PlaceProximitySorter.hpp"
#include "OrvaneProvider/PlaceContentResolverWithDelegate.hpp"

#include <string>
#include <unordered_set>
#include <utility>

namespace orvane {
namespace {

constexpr const char* kLogSource = "placedetection/OrvaneDetection/PlaceProximityMerger";

std::shared_ptr<PlaceContentResolverWithDelegate> withDelegate(const std::shared_ptr<ContentResolver>& resolver) {
    return std::dynamic_pointer_cast<PlaceContentResolverWithDelegate>(resolver);
}

// The map key for a report: the same identity, holding its manager weakly.
AnyDetectionManager weakKey(const AnyDetectionManager& detectionManager) {
    if (detectionManager.isWeak()) return detectionManager;
    return AnyDetectionManager(detectionManager.get(), AnyDetectionManager::Hold::weak);
}

} // namespace

PlaceProximityMerger::PlaceProximityMerger(std::shared_ptr<ContentResolver> placeContentResolver)
    : placeContentResolver_(std::move(placeContentResolver)) {}

void PlaceProximityMerger::merge(const AnyDetectionManager& detectionManager, const std::vector<PlacePtr>& places) {
    std::vector<PlacePtr> report;
    report.reserve(places.size());
    for (const auto& place : places) {
        if (place) report.push_back(place);
    }

    // The new ids join the list; an id already there keeps its object.
    addIfNotPresent(report);

    // The report replaces this detection manager's previous one.
    detectionManagersMap_.insert_or_assign(weakKey(detectionManager), std::move(report));

    // Ids that no held report has any more leave the list.
    std::unordered_set<std::string> reportedIds;
    for (const auto& [manager, held] : detectionManagersMap_) {
        for (const auto& place : held) reportedIds.insert(place->getId());
    }
    std::vector<PlacePtr> gone;
    for (const auto& place : mergePlaces_) {
        if (!reportedIds.contains(place->getId())) gone.push_back(place);
    }
    removeNotPresentPlaces(gone);

    // The list is sorted by proximity.
    sortPlaces();

    // The delegates, the live events and the resolver get a snapshot of the
    // list: a delegate, a listener or the resolver may merge again from inside
    // its call.
    const auto sorted = mergePlaces_;
    notifyPlacesInProximities();
    GlobalLogger::shared().debug(
        [&] { return LogItems{"start resolving process for " + std::to_string(sorted.size())}; }, kLogSource,
        "merge(detectionManager:places:)", __LINE__);
    liveEventGenerator_.computeEvents(sorted);
    if (auto resolver = placeContentResolver_) {
        resolver->resolve(sorted); // the contents reach the mergers through the resolver's delegates
    }
}

void PlaceProximityMerger::sortPlaces() {
    PlaceProximitySorter::sort(mergePlaces_);
}

void PlaceProximityMerger::addIfNotPresent(const std::vector<PlacePtr>& places) {
    std::unordered_set<std::string> ids;
    for (const auto& place : mergePlaces_) ids.insert(place->getId());
    for (const auto& place : places) {
        if (place && ids.insert(place->getId()).second) mergePlaces_.push_back(place);
    }
}

void PlaceProximityMerger::removeNotPresentPlaces(const std::vector<PlacePtr>& places) {
    if (places.empty()) return;
    std::unordered_set<std::string> ids;
    for (const auto& place : places) {
        if (place) ids.insert(place->getId());
    }
    std::erase_if(mergePlaces_, [&](const PlacePtr& place) { return ids.contains(place->getId()); });
}

void PlaceProximityMerger::notifyPlacesInProximities() {
    const auto delegates = placeInProximities_;
    const auto places = mergePlaces_;
    for (auto delegate : delegates) delegate.placesInProximity(places);
}

void PlaceProximityMerger::registerResolverListener(const AnyResolverDelegate& resolverListener) {
    if (auto resolver = withDelegate(placeContentResolver_)) resolver->registerResolverDelegate(resolverListener);
}

void PlaceProximityMerger::resetResolverListeners() {
    if (auto resolver = withDelegate(placeContentResolver_)) resolver->resetDelegates();
}

void PlaceProximityMerger::updateResolver(std::shared_ptr<ContentResolver> placeContentResolver) {
    resetResolverListeners();
    placeContentResolver_ = std::move(placeContentResolver);
}

void PlaceProximityMerger::registerPlaceInProximity(const AnyPlaceInProximityDelegate& delegate) {
    placeInProximities_.push_back(delegate);
}

void PlaceProximityMerger::registerLiveEventListener(std::shared_ptr<LiveEventListener> listener) {
    liveEventGenerator_.registerListener(std::move(listener));
}

} // namespace orvane

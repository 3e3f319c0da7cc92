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
    const std::uint64_t merge = ++merges_;
    std::vector<PlacePtr> report;
    std::vector<std::string> ids;
    report.reserve(places.size());
    ids.reserve(places.size());
    for (const auto& place : places) {
        if (!place) continue;
        report.push_back(place);
        ids.push_back(place->getId());
    }

    const AnyDetectionManager key = weakKey(detectionManager);
    auto held = reportIds_.find(key);
    if (mergedAreReported_ && held != reportIds_.end() && held->second == ids) {
        // The same ids as this manager's previous report: every one is merged
        // already and no count changes.
        detectionManagersMap_.insert_or_assign(key, std::move(report));
    } else {
        // The report replaces this detection manager's previous one: its ids
        // count one more report, and the new ones join the list (an id
        // already there keeps its object)...
        for (std::size_t i = 0; i < report.size(); ++i) {
            IdState& state = idStates_[ids[i]];
            ++state.reports;
            if (state.merged) continue;
            state.merged = true;
            mergePlaces_.push_back(report[i]);
            mergeKinds_.push_back(PlaceKind::of(*report[i]));
            mergeIds_.push_back(ids[i]);
        }
        // ...and the previous report's ids count one less.
        bool anyGone = !mergedAreReported_;
        if (held != reportIds_.end()) {
            for (const auto& id : held->second) {
                auto state = idStates_.find(id);
                if (state == idStates_.end() || --state->second.reports > 0) continue;
                anyGone = true;
                if (!state->second.merged) idStates_.erase(state);
            }
            held->second = std::move(ids);
        } else {
            reportIds_.emplace(key, std::move(ids));
        }
        detectionManagersMap_.insert_or_assign(key, std::move(report));

        // Ids that no held report has any more leave the list.
        if (anyGone) removeMerged([&](const std::string& id) { return idStates_.at(id).reports == 0; });
        mergedAreReported_ = true;
    }

    // The list is sorted by proximity.
    sortPlaces();

    // The delegates, the live events and the resolver get a snapshot of the
    // list: a delegate, a listener or the resolver may merge again from inside
    // its call.
    const auto sorted = mergePlaces_;
    notify(sorted);
    GlobalLogger::shared().debug(
        [&] { return LogItems{"start resolving process for " + std::to_string(sorted.size())}; }, kLogSource,
        "merge(detectionManager:places:)", __LINE__);
    if (merges_ == merge) {
        liveEventGenerator_.computeEvents(sorted, mergeIds_); // the ids still match the snapshot
    } else {
        liveEventGenerator_.computeEvents(sorted);
    }
    if (auto resolver = placeContentResolver_) {
        resolver->resolve(sorted); // the contents reach the mergers through the resolver's delegates
    }
}

void PlaceProximityMerger::sortPlaces() {
    PlaceProximitySorter::sort(mergePlaces_, mergeKinds_, mergeIds_);
}

void PlaceProximityMerger::addIfNotPresent(const std::vector<PlacePtr>& places) {
    std::vector<PlacePtr> present;
    std::vector<std::string> ids;
    for (const auto& place : places) {
        if (!place) continue;
        present.push_back(place);
        ids.push_back(place->getId());
    }
    add(present, ids);
    mergedAreReported_ = false;
}

void PlaceProximityMerger::add(const std::vector<PlacePtr>& places, const std::vector<std::string>& ids) {
    for (std::size_t i = 0; i < places.size(); ++i) {
        IdState& state = idStates_[ids[i]];
        if (state.merged) continue;
        state.merged = true;
        mergePlaces_.push_back(places[i]);
        mergeKinds_.push_back(PlaceKind::of(*places[i]));
        mergeIds_.push_back(ids[i]);
    }
}

void PlaceProximityMerger::forgetIfUnused(const std::string& id) {
    auto it = idStates_.find(id);
    if (it != idStates_.end() && it->second.reports == 0 && !it->second.merged) idStates_.erase(it);
}

template <typename Gone>
void PlaceProximityMerger::removeMerged(Gone&& gone) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < mergePlaces_.size(); ++i) {
        if (gone(mergeIds_[i])) {
            idStates_[mergeIds_[i]].merged = false;
            forgetIfUnused(mergeIds_[i]);
            continue;
        }
        if (kept != i) {
            mergePlaces_[kept] = std::move(mergePlaces_[i]);
            mergeKinds_[kept] = mergeKinds_[i];
            mergeIds_[kept] = std::move(mergeIds_[i]);
        }
        ++kept;
    }
    mergePlaces_.resize(kept);
    mergeKinds_.resize(kept);
    mergeIds_.resize(kept);
}

void PlaceProximityMerger::removeNotPresentPlaces(const std::vector<PlacePtr>& places) {
    if (places.empty()) return;
    std::unordered_set<std::string> ids;
    for (const auto& place : places) {
        if (place) ids.insert(place->getId());
    }
    removeMerged([&](const std::string& id) { return ids.contains(id); });
    mergedAreReported_ = false;
}

void PlaceProximityMerger::notifyPlacesInProximities() {
    notify(mergePlaces_);
}

void PlaceProximityMerger::notify(const std::vector<PlacePtr>& places) {
    // A delegate may register another one, or merge again, from its call:
    // walk copies.
    const auto delegates = placeInProximities_;
    const auto snapshot = &places == &mergePlaces_ ? mergePlaces_ : std::vector<PlacePtr>();
    const auto& given = &places == &mergePlaces_ ? snapshot : places;
    for (auto delegate : delegates) delegate.placesInProximity(given);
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

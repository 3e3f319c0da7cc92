#pragma once

#include "OrvaneCommon/AnyDetectionManager.hpp"
#include "OrvaneCommon/AnyPlaceInProximityDelegate.hpp"
#include "OrvaneCommon/Place.hpp"
#include "OrvaneCommon/PlaceInProximityDetectorDelegate.hpp"
#include "OrvaneDetection/LiveEventGenerator.hpp"
#include "OrvaneDetection/LiveEventListener.hpp"
#include "OrvaneDetection/PlaceProximitySorter.hpp"
#include "OrvaneProvider/AnyResolverDelegate.hpp"
#include "OrvaneProvider/ContentResolver.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvane {

// Keeps the one list of places in proximity: the latest report of every
// detection manager, merged (one entry per place id, the first object seen
// kept while the id stays reported) and sorted (PlaceProximitySorter). After
// each merge it tells its place-in-proximity delegates, computes the live
// events and hands the list to the content resolver; the contents come back to
// the resolver's delegates (the foreground and background mergers), never
// through this class.
//
// Each merged place's id (Place::getId(), asked once when its report comes)
// and kind are kept beside it, and the number of held reports naming each
// id is counted, so a merge asks nothing twice of a place it holds; a report
// naming the same ids in the same order as the manager's previous one
// changes no count and no entry.
//
// No queue, no lock: every operation runs on the caller's thread, and a merge
// runs entirely inside the call (delegates, live events and resolve(), during
// which the resolver may call the mergers back).
// REQUIRES: merges and registrations do not overlap (the detection managers
// report on one thread: the main queue for beacons).
class PlaceProximityMerger : public PlaceInProximityDetectorDelegate {
public:
    // An empty list and map, no delegates, a new live-event generator. A null
    // resolver is kept: merges then resolve nothing.
    explicit PlaceProximityMerger(std::shared_ptr<ContentResolver> placeContentResolver);

    // The report of `detectionManager` replaces its previous one; the merged
    // list gains the new ids (report order), loses the ids that no held report
    // has any more, and is sorted; then the delegates, the live events and the
    // resolver get it. Also for an empty or unchanged report. Null places in
    // the report are left out.
    void merge(const AnyDetectionManager& detectionManager, const std::vector<PlacePtr>& places);
    // Sorts the merged list in place (PlaceProximitySorter).
    void sortPlaces();
    // Appends each place whose id is not in the merged list yet (the first of
    // several with one id), in the given order.
    void addIfNotPresent(const std::vector<PlacePtr>& places);
    // Removes from the merged list the entries with the ids of `places`.
    void removeNotPresentPlaces(const std::vector<PlacePtr>& places);
    // placesInProximity(places:) with the merged list on every delegate, in
    // registration order.
    void notifyPlacesInProximities();

    // Registers the delegate on the resolver when it is a
    // PlaceContentResolverWithDelegate; nothing otherwise.
    void registerResolverListener(const AnyResolverDelegate& resolverListener);
    // Drops every delegate of the resolver when it is a
    // PlaceContentResolverWithDelegate; nothing otherwise.
    void resetResolverListeners();
    // resetResolverListeners() on the current resolver, then `placeContentResolver`
    // replaces it. Registers nobody on the new one.
    void updateResolver(std::shared_ptr<ContentResolver> placeContentResolver);

    // Appends the delegate (duplicates kept; each is called once per
    // registration).
    void registerPlaceInProximity(const AnyPlaceInProximityDelegate& delegate) override;
    // Appends the listener to the live-event generator's.
    void registerLiveEventListener(std::shared_ptr<LiveEventListener> listener);

    const std::vector<PlacePtr>& getMergePlaces() const { return mergePlaces_; }
    // Each detection manager's latest report. The keys hold their managers
    // weakly (they are only compared), so that a manager which holds the
    // mergers is not kept alive by its own report.
    const std::unordered_map<AnyDetectionManager, std::vector<PlacePtr>>& getDetectionManagersMap() const {
        return detectionManagersMap_;
    }
    const std::shared_ptr<ContentResolver>& getPlaceContentResolver() const { return placeContentResolver_; }
    const std::vector<AnyPlaceInProximityDelegate>& getPlaceInProximities() const { return placeInProximities_; }
    LiveEventGenerator& getLiveEventGenerator() { return liveEventGenerator_; }

private:
    // What is known of an id.
    struct IdState {
        std::uint32_t reports = 0; // held reports naming it (once per mention)
        bool merged = false;       // whether the merged list holds it
    };

    // Appends the places of `places` whose ids (`ids`, parallel) are not in
    // the merged list yet.
    void add(const std::vector<PlacePtr>& places, const std::vector<std::string>& ids);
    // Removes the merged entries for which `gone` answers true.
    template <typename Gone>
    void removeMerged(Gone&& gone);
    // Drops what is known of an id that no report names and the list lacks.
    void forgetIfUnused(const std::string& id);
    void notify(const std::vector<PlacePtr>& places);

    // The merged list, with each entry's kind and id beside it (same order).
    std::vector<PlacePtr> mergePlaces_;
    std::vector<PlaceKind> mergeKinds_;
    std::vector<std::string> mergeIds_;
    std::unordered_map<std::string, IdState> idStates_;
    std::unordered_map<AnyDetectionManager, std::vector<PlacePtr>> detectionManagersMap_;
    // The ids of each held report, parallel to its places.
    std::unordered_map<AnyDetectionManager, std::vector<std::string>> reportIds_;
    // Counts merges, to see whether one ran inside another's calls.
    std::uint64_t merges_ = 0;
    // Whether the merged ids are exactly the ids some held report names, as
    // every merge leaves them (addIfNotPresent and removeNotPresentPlaces,
    // called alone, may change that until the next merge).
    bool mergedAreReported_ = true;
    LiveEventGenerator liveEventGenerator_;
    std::shared_ptr<ContentResolver> placeContentResolver_;
    std::vector<AnyPlaceInProximityDelegate> placeInProximities_;
};

} // namespace orvane

#pragma once

#include "OrvaneCommon/AnyDetectionManager.hpp"
#include "OrvaneCommon/AnyInProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/AppStateDelegate.hpp"
#include "OrvaneCommon/AtomicSharedPtr.hpp"
#include "OrvaneCommon/ForegroundPlaceDetectorDelegate.hpp"
#include "OrvaneCommon/PlaceContent.hpp"
#include "OrvaneCommon/PlaceInProximityInForegroundDelegate.hpp"
#include "OrvaneDetection/PlaceProximityMerger.hpp"
#include "OrvaneProvider/AnyResolverDelegate.hpp"
#include "OrvaneProvider/ResolverDelegate.hpp"

#include <atomic>
#include <memory>
#include <vector>

namespace orvane {

// Passes foreground place reports to the shared merger, and the contents of
// every successful resolution, while the application is in the foreground, to
// the foreground consumers. Remembers the last contents it dispatched, which a
// consumer registered in the foreground gets at once; going to the background
// forgets them.
//
// Threads: place reports on the reporting detection manager's thread;
// resolver callbacks (and so the consumers) on the resolver's queue; app-state
// relays and registrations on the host's thread. The state flag, the consumer
// list and the last contents are swapped atomically, so these may run at the
// same time. REQUIRES: registrations do not overlap one another.
class PlaceProximityForegroundMerger : public ResolverDelegate,
                                       public PlaceInProximityInForegroundDelegate,
                                       public ForegroundPlaceDetectorDelegate,
                                       public AppStateDelegate,
                                       public std::enable_shared_from_this<PlaceProximityForegroundMerger> {
public:
    // Not in the foreground, no consumers, no last contents; then registers
    // itself as a resolver delegate through the merger (held weakly by the
    // resolver). REQUIRES: merger is not null.
    static std::shared_ptr<PlaceProximityForegroundMerger> create(std::shared_ptr<PlaceProximityMerger> merger);

    // A resolver-delegate wrapper of this merger, holding it weakly; equal to
    // any other wrapper of it.
    AnyResolverDelegate resolverDelegate();

    // Logs the places and merges them; whatever the application state.
    void placesInProximityInForeground(const AnyDetectionManager& detectionManager,
                                       const std::vector<PlacePtr>& places) override;
    // Appends the consumer (duplicates kept); in the foreground it gets the
    // last contents at once, an empty list included.
    void registerInProximityInForeground(const AnyInProximityInForegroundDelegate& delegate) override;
    // Removes the first registered consumer equal to the given one.
    void unregisterInProximityInForeground(const AnyInProximityInForegroundDelegate& delegate) override;

    // Does nothing.
    void onResolvingInProgress() override;
    // In the foreground and on a success, dispatches the info's contents.
    void onResolve(const std::shared_ptr<ResolverInfo>& resolverInfo) override;
    // In the foreground: the contents become the last contents and go to
    // every consumer, in registration order. Nothing otherwise.
    void dispatch(const std::vector<PlaceContentPtr>& contents);

    // In the foreground from now on; nothing is replayed.
    void onAppInForeground() override;
    // Forgets the last contents, then leaves the foreground.
    void onAppInBackground() override;

    bool isOnForeground() const { return isOnForeground_.load(); }
    std::vector<AnyInProximityInForegroundDelegate> getProximityForegroundSet() const {
        return *proximityForegroundSet_.load();
    }
    std::vector<PlaceContentPtr> getLastContents() const { return *lastContents_.load(); }
    const std::shared_ptr<PlaceProximityMerger>& getPlaceProximityMerger() const { return placeProximityMerger_; }

private:
    explicit PlaceProximityForegroundMerger(std::shared_ptr<PlaceProximityMerger> merger);

    using Consumers = std::vector<AnyInProximityInForegroundDelegate>;
    using Contents = std::vector<PlaceContentPtr>;

    std::atomic<bool> isOnForeground_{false};
    const std::shared_ptr<PlaceProximityMerger> placeProximityMerger_;
    AtomicSharedPtr<const Consumers> proximityForegroundSet_;
    AtomicSharedPtr<const Contents> lastContents_;
};

} // namespace orvane

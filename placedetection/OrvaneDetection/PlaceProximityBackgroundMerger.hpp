#pragma once

#include "OrvaneCommon/AnyDetectionManager.hpp"
#include "OrvaneCommon/AnyInProximityInBackgroundDelegate.hpp"
#include "OrvaneCommon/AppStateDelegate.hpp"
#include "OrvaneCommon/AtomicSharedPtr.hpp"
#include "OrvaneCommon/BackgroundPlaceDetectorDelegate.hpp"
#include "OrvaneCommon/PlaceContent.hpp"
#include "OrvaneCommon/PlaceInProximityInBackgroundDelegate.hpp"
#include "OrvaneDetection/PlaceProximityMerger.hpp"
#include "platform/Application.hpp"
#include "OrvaneProvider/AnyResolverDelegate.hpp"
#include "OrvaneProvider/ResolverDelegate.hpp"

#include <atomic>
#include <memory>
#include <vector>

namespace orvane {

// Passes background place reports to the shared merger, and the contents of
// every successful resolution, while the application is in the background, to
// the background consumers. A background report begins the platform
// background task "orvane.mergePlace.bgTask" when none is held; the first
// final answer (not in progress) received in the background ends it, and so
// does the task's expiry handler. Each task is ended exactly once: by whoever
// takes it out of the held slot (an answer, its own expiry handler, or the
// destructor); a task begun while another was already held (two reports at
// once) is ended at once rather than replacing it, and one that the platform
// expires before answering its identifier is ended as soon as it is known.
//
// Threads: place reports on the reporting detection manager's thread;
// resolver callbacks (and so the consumers) on the resolver's queue; app-state
// relays and registrations on the host's thread; the expiry handler on the
// platform's. The flag, the consumer list and the held task are atomic, so
// these may run at the same time. REQUIRES: registrations do not overlap one
// another.
class PlaceProximityBackgroundMerger : public ResolverDelegate,
                                       public PlaceInProximityInBackgroundDelegate,
                                       public BackgroundPlaceDetectorDelegate,
                                       public AppStateDelegate,
                                       public std::enable_shared_from_this<PlaceProximityBackgroundMerger> {
public:
    static constexpr const char* BG_TASK_NAME = "orvane.mergePlace.bgTask";

    // Not in the background, no consumers, no task held; then registers itself
    // as a resolver delegate through the merger (held weakly by the resolver).
    // A null application begins no background task.
    // REQUIRES: merger is not null.
    static std::shared_ptr<PlaceProximityBackgroundMerger> create(std::shared_ptr<PlaceProximityMerger> merger,
                                                                  std::shared_ptr<platform::Application> app);
    // Ends the task still held, if any.
    ~PlaceProximityBackgroundMerger() override;

    // A resolver-delegate wrapper of this merger, holding it weakly; equal to
    // any other wrapper of it.
    AnyResolverDelegate resolverDelegate();

    // Begins the merge task when none is held (in the foreground too), logs
    // the places and merges them. A refused task leaves none held, so the next
    // report tries again.
    void placesInProximityInBackground(const AnyDetectionManager& detectionManager,
                                       const std::vector<PlacePtr>& places) override;
    // Appends the consumer (duplicates kept); nothing is replayed.
    void registerInProximityInBackground(const AnyInProximityInBackgroundDelegate& delegate) override;
    // Removes the first registered consumer equal to the given one.
    void unregisterInProximityInBackground(const AnyInProximityInBackgroundDelegate& delegate) override;

    // Does nothing.
    void onResolvingInProgress() override;
    // In the background: dispatches the contents of a success, and ends the
    // held task on any status but in progress. Nothing in the foreground.
    void onResolve(const std::shared_ptr<ResolverInfo>& resolverInfo) override;
    // In the background: the contents go to every consumer, in registration
    // order. Nothing otherwise.
    void dispatch(const std::vector<PlaceContentPtr>& contents);

    void onAppInForeground() override;
    void onAppInBackground() override;

    bool isOnBackground() const { return isOnBackground_.load(); }
    std::vector<AnyInProximityInBackgroundDelegate> getProximityBackgroundSet() const {
        return *proximityBackgroundSet_.load();
    }
    // The held task; platform::invalidBackgroundTask when none.
    platform::BackgroundTaskIdentifier getBgTaskIdentifier() const { return bgTaskIdentifier_.load(); }
    const std::shared_ptr<PlaceProximityMerger>& getPlaceProximityMerger() const { return placeProximityMerger_; }

private:
    PlaceProximityBackgroundMerger(std::shared_ptr<PlaceProximityMerger> merger,
                                   std::shared_ptr<platform::Application> app);

    void beginMergeTaskIfNone();
    // Takes `identifier` out of the held slot and ends it, when it is the held
    // task; nothing otherwise (someone else took it and ended it).
    void endMergeTaskIfHeld(platform::BackgroundTaskIdentifier identifier);

    using Consumers = std::vector<AnyInProximityInBackgroundDelegate>;

    std::atomic<bool> isOnBackground_{false};
    const std::shared_ptr<PlaceProximityMerger> placeProximityMerger_;
    AtomicSharedPtr<const Consumers> proximityBackgroundSet_;
    std::atomic<platform::BackgroundTaskIdentifier> bgTaskIdentifier_{platform::invalidBackgroundTask};
    const std::shared_ptr<platform::Application> app_;
};

} // namespace orvane

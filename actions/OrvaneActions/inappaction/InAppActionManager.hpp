#pragma once

#include "OrvaneActions/inappaction/InAppActionConditionsCache.hpp"
#include "OrvaneActions/inappaction/InAppActionDelegate.hpp"
#include "OrvaneActions/inappaction/enums/InAppActionRemoveStatus.hpp"
#include "OrvaneActions/inappaction/updater/InAppActionConditionsParameters.hpp"
#include "OrvaneActions/model/PlaceInAppAction.hpp"
#include "OrvaneActions/model/PlaceResult.hpp"
#include "OrvaneActions/utils/ContentReader.hpp"
#include "OrvaneCommon/InProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/ParameterUpdater.hpp"
#include "platform/KeyValueStore.hpp"

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace orvane {

// The foreground consumer of the in-app side. At every delivery of the
// contents in proximity it updates the conditions of the in-app ones (also
// without a listener), then keeps the current in-app action, asks the host's
// listener to take it down (gone from proximity, or its condition failed), or
// offers the ready contents in list order until the listener accepts one. An
// accepted action is told to every place result in order, the manager's
// ContentReader first. Contents that are no PlaceInAppAction are skipped.
//
// Threads: deliveries may come from the resolver's thread and from the host's
// at once; they run one at a time, in arrival order (one that arrives while
// another runs is run by that delivery's thread right after it). The host may
// call every other operation from any thread, also from inside its listener.
// The listener and the place results are called without any lock held. The
// reader's speech switch (enable/disableDemoAccessibility) is the reader's:
// switch it while no delivery runs.
class InAppActionManager : public InProximityInForegroundDelegate,
                           public ParameterUpdater<InAppActionConditionsParameters> {
public:
    explicit InAppActionManager(std::shared_ptr<platform::KeyValueStore> userDefaults);

    InAppActionManager(const InAppActionManager&) = delete;
    InAppActionManager& operator=(const InAppActionManager&) = delete;

    std::shared_ptr<PlaceInAppAction> getCurrentPlaceInAppAction() const;
    void setCurrentPlaceInAppAction(std::shared_ptr<PlaceInAppAction> placeInAppAction);
    std::shared_ptr<InAppActionDelegate> getInAppActionListener() const;
    std::vector<std::shared_ptr<PlaceResult>> getPlaceResults() const;
    void setPlaceResults(std::vector<std::shared_ptr<PlaceResult>> placeResults);
    const std::shared_ptr<InAppActionConditionsCache>& getInAppActionConditionsCache() const { return cache_; }
    const std::shared_ptr<ContentReader>& getContentReader() const { return contentReader_; }

    // Registers a strategy with the conditions cache (replacing its key's).
    void addInAppActionConditions(const std::shared_ptr<InAppActionConditions>& inAppActionConditions);
    // The settings' reset time (milliseconds) becomes the reset time in
    // seconds of every registered strategy built on InAppActionConditionsDefault,
    // through its updateParameters(), called under the conditions cache's lock.
    void updateParameters(std::shared_ptr<InAppActionConditionsParameters> parameters) override;

    void proximityContentsInForeground(const std::vector<PlaceContentPtr>& contents) override;

    // The three steps of a delivery, on its in-app contents.
    void updateCurrentPlaceInAppAction(const std::vector<std::shared_ptr<PlaceInAppAction>>& placesInAppAction);
    void removePlaceInAppAction(const std::shared_ptr<PlaceInAppAction>& placeInAppAction,
                                InAppActionRemoveStatus inAppActionRemoveStatus);
    void createPlaceInAppAction(const std::vector<std::shared_ptr<PlaceInAppAction>>& placesInAppAction);

    // Installs (replaces) or drops the host's listener; the current in-app
    // action is left as it is.
    void setInAppActionDelegate(std::shared_ptr<InAppActionDelegate> listener);
    void removeInAppActionDelegate();
    // Appends a place result (no duplicate check).
    void addPlaceResult(std::shared_ptr<PlaceResult> placeResult);

    // Switch the reader's speech on (preparing the audio session) or off,
    // stored in the manager's store.
    void enableDemoAccessibility();
    void disableDemoAccessibility();

private:
    void deliver(const std::vector<PlaceContentPtr>& contents);
    // Clears the current in-app action when it is still `placeInAppAction`.
    void clearCurrent(const std::shared_ptr<PlaceInAppAction>& placeInAppAction);

    const std::shared_ptr<InAppActionConditionsCache> cache_;
    const std::shared_ptr<ContentReader> contentReader_;

    mutable std::mutex stateMutex_;
    std::shared_ptr<PlaceInAppAction> current_;              // guarded by stateMutex_
    std::shared_ptr<InAppActionDelegate> listener_;          // guarded by stateMutex_
    std::vector<std::shared_ptr<PlaceResult>> placeResults_; // guarded by stateMutex_

    std::mutex deliveryMutex_;
    bool delivering_ = false;                                    // guarded by deliveryMutex_
    std::deque<std::vector<PlaceContentPtr>> pendingDeliveries_; // guarded by deliveryMutex_
    // The running delivery's in-app contents (kept to reuse its storage).
    std::vector<std::shared_ptr<PlaceInAppAction>> inAppContents_;
};

} // namespace orvane

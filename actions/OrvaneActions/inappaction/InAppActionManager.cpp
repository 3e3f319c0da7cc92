/*
 * Drives which in-app action the host shows as proximity contents reach the foreground. Deliveries
 * are run one at a time through a small queue guarded by deliveryMutex_. Each delivery is filtered
 * to its in-app contents, pushed into the conditions cache, and then run through the update,
 * remove and create steps, which read the cache's per-place state. The listener, the current
 * action and the place results live under stateMutex_ and are read as snapshots, so the host's
 * code is called with no lock held. A status manager handed out with each offer lets the host mark
 * its action done through the shared cache.
 */
#include "OrvaneActions/inappaction/InAppActionManager.hpp"

#include "OrvaneActions/inappaction/InAppActionStatusManager.hpp"
#include "OrvaneActions/inappaction/conditions/InAppActionConditionsDefault.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"

#include <utility>

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/inappaction/InAppActionManager";

// Log text of a listener, "nil" when there is none; the overload below does the same for a
// content.
std::string textOf(const std::shared_ptr<InAppActionDelegate>& listener) {
    return listener ? listener->description() : std::string("nil");
}

std::string textOf(const std::shared_ptr<PlaceInAppAction>& content) {
    return content ? content->description() : std::string("nil");
}

} // namespace

InAppActionManager::InAppActionManager(std::shared_ptr<platform::KeyValueStore> userDefaults)
    : cache_(std::make_shared<InAppActionConditionsCache>()),
      contentReader_(std::make_shared<ContentReader>(std::move(userDefaults))) {
    // The reader is the first place result, so it hears of each accepted action before any result
    // added later.
    addPlaceResult(contentReader_);
}

std::shared_ptr<PlaceInAppAction> InAppActionManager::getCurrentPlaceInAppAction() const {
    std::lock_guard lock(stateMutex_);
    return current_;
}

void InAppActionManager::setCurrentPlaceInAppAction(std::shared_ptr<PlaceInAppAction> placeInAppAction) {
    std::lock_guard lock(stateMutex_);
    current_.swap(placeInAppAction); // the content replaced, the host's, is released after the lock
}

std::shared_ptr<InAppActionDelegate> InAppActionManager::getInAppActionListener() const {
    std::lock_guard lock(stateMutex_);
    return listener_;
}

std::vector<std::shared_ptr<PlaceResult>> InAppActionManager::getPlaceResults() const {
    std::lock_guard lock(stateMutex_);
    return placeResults_;
}

void InAppActionManager::setPlaceResults(std::vector<std::shared_ptr<PlaceResult>> placeResults) {
    std::lock_guard lock(stateMutex_);
    placeResults_.swap(placeResults); // the place results replaced are released after the lock
}

void InAppActionManager::addInAppActionConditions(const std::shared_ptr<InAppActionConditions>& inAppActionConditions) {
    cache_->addInAppActionConditions(inAppActionConditions);
}

void InAppActionManager::updateParameters(std::shared_ptr<InAppActionConditionsParameters> parameters) {
    // A null parameters object, or a reset time that tests false (zero or none), leaves every
    // strategy unchanged.
    if (!parameters || !parameters->getMaxTimeBeforeReset()) return;
    cache_->forEachConditions([&](InAppActionConditions& conditions) {
        // Only strategies built on InAppActionConditionsDefault take the reset time; any other
        // registered strategy is skipped.
        if (auto* withResetTime = dynamic_cast<InAppActionConditionsDefault*>(&conditions)) {
            withResetTime->updateParameters(parameters);
        }
    });
}

void InAppActionManager::proximityContentsInForeground(const std::vector<PlaceContentPtr>& contents) {
    {
        std::lock_guard lock(deliveryMutex_);
        // Another thread holds the turn. This delivery's contents are copied into the queue, that
        // thread runs them after its own, and this caller returns at once.
        if (delivering_) {
            pendingDeliveries_.push_back(contents);
            return;
        }
        // The flag is claimed under the same lock that checks it, so at most one thread runs
        // deliver() at a time.
        delivering_ = true;
    }
    // The turn is handed back in the same step that finds nothing pending, so
    // a delivery queued meanwhile is never stranded; also if the host's
    // listener throws through us.
    struct Turn {
        InAppActionManager& manager;
        bool held = true;
        ~Turn() {
            if (!held) return;
            std::lock_guard lock(manager.deliveryMutex_);
            manager.delivering_ = false;
        }
    } turn{*this};
    deliver(contents);
    for (;;) {
        std::vector<PlaceContentPtr> next;
        {
            std::lock_guard lock(deliveryMutex_);
            // Example: A runs while B and then C arrive, and both are queued. A's thread runs B,
            // then C, then finds the queue empty and gives the turn up here.
            if (pendingDeliveries_.empty()) {
                delivering_ = false;
                // The turn was just handed back under this lock, so the guard's destructor must
                // not clear it again.
                turn.held = false;
                return;
            }
            next = std::move(pendingDeliveries_.front());
            pendingDeliveries_.pop_front();
        }
        deliver(next);
    }
}

void InAppActionManager::deliver(const std::vector<PlaceContentPtr>& contents) {
    // deliver() never runs on two threads at once, so the member is reused without a lock;
    // clearing first drops anything an earlier delivery left in it.
    inAppContents_.clear();
    for (const auto& content : contents) {
        auto inAppAction = std::dynamic_pointer_cast<PlaceInAppAction>(content);
        // A content counts only when it is a PlaceInAppAction and isInApp() holds. List order is
        // kept, and that is the order in which offers are made.
        if (inAppAction && inAppAction->isInApp()) inAppContents_.push_back(std::move(inAppAction));
    }
    // The cache sees the in-app contents on every delivery, with or without a listener.
    cache_->updatePlacesInAppActionConditionsIfNeeded(inAppContents_);

    const auto listener = getInAppActionListener();
    if (listener) {
        GlobalLogger::shared().debug(
            [&] {
                return LogItems{"inApp - proximityContentsInFg - inAppActionListener: ", textOf(listener)};
            },
            kLogSource, "proximityContentsInForeground(contents:)", 54);
        bool keepsCurrent = false;
        if (getCurrentPlaceInAppAction()) {
            updateCurrentPlaceInAppAction(inAppContents_);
            // The current action may survive the update because it was kept or the listener
            // refused its removal; then nothing new is offered. If the update cleared it, this
            // same delivery goes on to offer a new one.
            keepsCurrent = getCurrentPlaceInAppAction() != nullptr;
        }
        if (!keepsCurrent) createPlaceInAppAction(inAppContents_);
    }
    // Drops the references so the contents are not kept alive between deliveries.
    inAppContents_.clear();
}

void InAppActionManager::updateCurrentPlaceInAppAction(
    const std::vector<std::shared_ptr<PlaceInAppAction>>& placesInAppAction) {
    const auto current = getCurrentPlaceInAppAction();
    if (!current) return;
    // Proximity is matched by unique id, not by pointer, so a different object for the same place
    // still counts as in proximity.
    const std::string currentId = current->getUniqId();
    bool inProximity = false;
    for (const auto& place : placesInAppAction) {
        if (place && place->getUniqId() == currentId) {
            inProximity = true;
            break;
        }
    }
    if (!inProximity) {
        removePlaceInAppAction(current, InAppActionRemoveStatus::notInProximity);
        return;
    }
    const auto parameter = cache_->get(current);
    // With no cached state the action stays current; only an error is logged.
    if (!parameter) {
        GlobalLogger::shared().error(
            [&] {
                return LogItems{"The current [", textOf(current),
                                "] place is not in the cache, his status can't be updated..."};
            },
            kLogSource, "updateCurrentPlaceInAppAction(placesInAppAction:)", 83);
        return;
    }
    if (parameter->inAppActionStatus.load() != InAppActionStatus::inProgress) {
        // Finished by the host, or its state was rebuilt: dropped silently.
        clearCurrent(current);
        return;
    }
    // The action is still in progress and its condition holds, so it stays current.
    if (parameter->isConditionValid) return;
    GlobalLogger::shared().debug([] { return LogItems{"inApp - remove"}; }, kLogSource,
                                 "updateCurrentPlaceInAppAction(placesInAppAction:)", 79);
    removePlaceInAppAction(current, InAppActionRemoveStatus::conditionNotValid);
}

void InAppActionManager::removePlaceInAppAction(const std::shared_ptr<PlaceInAppAction>& placeInAppAction,
                                                InAppActionRemoveStatus inAppActionRemoveStatus) {
    const auto listener = getInAppActionListener();
    // The listener is asked about the current action, while the cache update below is keyed by
    // placeInAppAction.
    const auto current = getCurrentPlaceInAppAction();
    if (!listener || !current) return;
    // A refusal leaves everything as it was: the action stays current and its cached status is
    // unchanged.
    if (!listener->removeInAppAction(current, rawValue(inAppActionRemoveStatus))) return;
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"inApp - removed: ", textOf(current),
                            ") with status: ", description(inAppActionRemoveStatus)};
        },
        kLogSource, "removePlaceInAppAction(_:inAppActionRemoveStatus:)", 92);
    // The cached state is marked done and stored back under the same key.
    if (auto parameter = cache_->get(placeInAppAction)) {
        parameter->inAppActionStatus = InAppActionStatus::done;
        cache_->put(placeInAppAction, std::move(parameter));
    } else {
        GlobalLogger::shared().error(
            [&] {
                return LogItems{"inApp - The current [", textOf(current),
                                "] place is not present in cache, can't be removed..."};
            },
            kLogSource, "removePlaceInAppAction(_:inAppActionRemoveStatus:)", 98);
    }
    // Cleared only if the host has not made another action current meanwhile.
    clearCurrent(current);
}

void InAppActionManager::createPlaceInAppAction(
    const std::vector<std::shared_ptr<PlaceInAppAction>>& placesInAppAction) {
    const auto listener = getInAppActionListener();
    // With no listener or no candidates, nothing is offered.
    if (!listener || placesInAppAction.empty()) return;
    for (const auto& place : placesInAppAction) {
        // Candidates with no content, no cached state, or not ready for action are passed over,
        // and the next one in list order is tried.
        if (!place || !place->hasContent()) continue;
        const auto parameter = cache_->get(place);
        if (!parameter || !parameter->isReadyForAction) continue;
        // Each offer gets its own status manager, bound to this place and the shared cache.
        auto statusManager = std::make_shared<InAppActionStatusManager>(cache_, place);
        GlobalLogger::shared().debug(
            [&] {
                return LogItems{"inApp - will display: ", textOf(listener)};
            },
            kLogSource, "createPlaceInAppAction(placesInAppAction:)", 112);
        // In progress before the host hears of it, so that an action it
        // finishes during the offer is not lost.
        parameter->inAppActionStatus = InAppActionStatus::inProgress;
        if (!listener->createInAppAction(place, statusManager)) {
            // The status goes back to waiting only if it is still inProgress. If the host called
            // actionIsDone() during the offer, it stays done.
            auto expected = InAppActionStatus::inProgress;
            parameter->inAppActionStatus.compare_exchange_strong(expected, InAppActionStatus::waitingForAction);
            continue;
        }
        GlobalLogger::shared().debug(
            [&] {
                return LogItems{"inApp - displayed: ", textOf(place)};
            },
            kLogSource, "createPlaceInAppAction(placesInAppAction:)", 114);
        // At most one action is accepted per call: it becomes current, the place results hear of
        // it, and the loop ends.
        setCurrentPlaceInAppAction(place);
        // getPlaceResults() returns a copy, so the results run without the lock, and results added
        // or replaced meanwhile do not affect this loop.
        for (const auto& placeResult : getPlaceResults()) {
            if (placeResult) placeResult->onPlaceContentDisplayed(place);
        }
        return;
    }
}

void InAppActionManager::setInAppActionDelegate(std::shared_ptr<InAppActionDelegate> listener) {
    std::lock_guard lock(stateMutex_);
    listener_.swap(listener); // the listener replaced is released after the lock
}

void InAppActionManager::removeInAppActionDelegate() {
    // Declared before the lock_guard so it is destroyed after the guard unlocks; a listener's
    // destructor therefore runs without stateMutex_ held.
    std::shared_ptr<InAppActionDelegate> removed; // released after the lock
    std::lock_guard lock(stateMutex_);
    removed.swap(listener_);
}

void InAppActionManager::addPlaceResult(std::shared_ptr<PlaceResult> placeResult) {
    std::lock_guard lock(stateMutex_);
    placeResults_.push_back(std::move(placeResult));
}

void InAppActionManager::enableDemoAccessibility() {
    contentReader_->enableAccessibility();
}

void InAppActionManager::disableDemoAccessibility() {
    contentReader_->disableAccessibility();
}

void InAppActionManager::clearCurrent(const std::shared_ptr<PlaceInAppAction>& placeInAppAction) {
    std::lock_guard lock(stateMutex_);
    // Compares pointer identity, so another object for the same place is not cleared.
    if (current_ == placeInAppAction) current_.reset();
}

} // namespace orvane

/*
 * Plays the host's in-app screen from a script: offers are shown or refused, take-downs granted or
 * refused, and a shown action may be finished later through the runner. One action is held on
 * screen at a time. Each show, take-down or finish bumps screenTurn_, and a posted finish acts
 * only if the turn it captured is still current, so a late finish never closes a later action.
 * Every offer, take-down and finish is counted and written to the account.
 */
#include "host/InAppListener.hpp"

#include "OrvaneActions/inappaction/enums/InAppActionRemoveStatus.hpp"
#include "OrvaneActions/model/PlaceInAppAction.hpp"

namespace host {

InAppListener::InAppListener(std::shared_ptr<Account> account, Script script,
                             std::shared_ptr<platform::TaskRunner> runner)
    : account_(std::move(account)), script_(script), runner_(std::move(runner)) {}

bool InAppListener::createInAppAction(const std::shared_ptr<orvane::PlaceInAppAction>& inAppAction,
                                      const std::shared_ptr<orvane::InAppActionStatusManagerDelegate>& statusManager) {
    // Every offer counts, including null and refused ones.
    ++offered_;
    // A null action is never shown, whatever the script says.
    const bool shows = script_.shows && inAppAction;
    const std::string described = inAppAction ? inAppAction->description() : std::string("nothing");
    account_->record("inapp", "offered " + described + (shows ? ": shown" : ": refused by the host"), [&] {
        return Account::Fields{
            {"action", "offer"}, {"content", inAppAction ? inAppAction->getUniqId() : std::string()}, {"shown", shows}};
    });
    if (!shows) return false;
    ++shown_;
    // A new show replaces the action on screen without telling the previous status manager.
    onScreen_ = inAppAction;
    statusManager_ = statusManager;
    // Example: shown at turn 3, then taken down (turn 4); the finish posted with turn 3 then finds
    // 4 and does nothing.
    const std::uint64_t turn = ++screenTurn_;
    if (script_.finishAfter && runner_) {
        // The task holds only a weak pointer, so it neither keeps the listener alive nor touches a
        // destroyed one; weak_from_this is empty unless a shared_ptr owns the listener, and then
        // the finish never runs.
        runner_->post(*script_.finishAfter, [weak = weak_from_this(), turn] {
            const auto self = weak.lock();
            if (self && turn == self->screenTurn_) self->finishShown();
        });
    }
    return true;
}

bool InAppListener::removeInAppAction(const std::shared_ptr<orvane::PlaceInAppAction>& inAppAction,
                                      std::int64_t inAppActionRemoveStatus) {
    // A raw status with no known value gives no reason and is described by its number.
    const auto reason = orvane::inAppActionRemoveStatusFromRawValue(inAppActionRemoveStatus);
    const std::string why = !reason ? "for reason " + std::to_string(inAppActionRemoveStatus)
                            : *reason == orvane::InAppActionRemoveStatus::notInProximity
                                ? "its place is out of proximity"
                                : "its condition no longer holds";
    const std::string described = inAppAction ? inAppAction->description() : std::string("nothing");
    const bool agrees = script_.agreesToTakeDown;
    account_->record(
        "inapp", "asked to take down " + described + " (" + why + "): " + (agrees ? "taken down" : "kept on screen"),
        [&] {
            return Account::Fields{{"action", "takeDown"},
                                   {"content", inAppAction ? inAppAction->getUniqId() : std::string()},
                                   {"reason", reason ? orvane::description(*reason) : "unknown"},
                                   {"agreed", agrees}};
        });
    // On refusal the action stays on screen and any finish already posted for it stays valid.
    if (!agrees) return false;
    ++takenDown_;
    // The status manager is dropped without actionIsDone, because a take-down is not a finish.
    onScreen_.reset();
    statusManager_.reset();
    ++screenTurn_;
    return true;
}

bool InAppListener::finishShown() {
    if (!onScreen_) return false;
    // Both are moved out and cleared before the kit is called back, so an offer made from inside
    // actionIsDone lands on an empty screen and is kept.
    const auto finishing = std::move(onScreen_);
    const auto statusManager = std::move(statusManager_);
    onScreen_.reset();
    statusManager_.reset();
    ++screenTurn_;
    ++finished_;
    account_->record("inapp", "the user finishes " + finishing->description(), [&] {
        return Account::Fields{{"action", "finish"}, {"content", finishing->getUniqId()}};
    });
    if (statusManager) statusManager->actionIsDone();
    return true;
}

} // namespace host

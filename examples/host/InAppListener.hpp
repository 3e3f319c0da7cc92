#pragma once

#include "OrvaneActions/inappaction/InAppActionDelegate.hpp"
#include "host/Account.hpp"
#include "platform/TaskRunner.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace host {

// The host's in-app action listener: the screen on which the app shows the
// in-app action the kit offers. It shows offers or refuses them, agrees or
// refuses to take the shown one down, and, when asked, lets the user finish
// a shown action some seconds later (on the world's clock, through `runner`);
// the user may also finish it at once (finishShown()). Writes each offer,
// take-down and finish to the account.
//
// Not thread-safe: in the simulated world the kit calls it on the thread
// that drives the world.
class InAppListener final : public orvane::InAppActionDelegate, public std::enable_shared_from_this<InAppListener> {
public:
    struct Script {
        bool shows = true;
        bool agreesToTakeDown = true;
        std::optional<double> finishAfter;
    };

    InAppListener(std::shared_ptr<Account> account, Script script, std::shared_ptr<platform::TaskRunner> runner);

    bool createInAppAction(const std::shared_ptr<orvane::PlaceInAppAction>& inAppAction,
                           const std::shared_ptr<orvane::InAppActionStatusManagerDelegate>& statusManager) override;
    bool removeInAppAction(const std::shared_ptr<orvane::PlaceInAppAction>& inAppAction,
                           std::int64_t inAppActionRemoveStatus) override;
    std::string description() const override { return "the host's in-app screen"; }

    // The user finishes the action on screen: the kit is told and the screen
    // closes. False when nothing is shown.
    bool finishShown();

    std::size_t offered() const { return offered_; }
    std::size_t shown() const { return shown_; }
    std::size_t takenDown() const { return takenDown_; }
    std::size_t finished() const { return finished_; }

private:
    const std::shared_ptr<Account> account_;
    const Script script_;
    const std::shared_ptr<platform::TaskRunner> runner_;
    // What the screen shows, and how the kit is told it is finished.
    std::shared_ptr<orvane::PlaceInAppAction> onScreen_;
    std::shared_ptr<orvane::InAppActionStatusManagerDelegate> statusManager_;
    // Counts the actions shown, so that a late finish of one taken down since
    // does nothing.
    std::uint64_t screenTurn_ = 0;
    std::size_t offered_ = 0;
    std::size_t shown_ = 0;
    std::size_t takenDown_ = 0;
    std::size_t finished_ = 0;
};

} // namespace host

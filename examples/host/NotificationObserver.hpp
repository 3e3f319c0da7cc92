#pragma once

#include "OrvaneActions/model/PlaceResult.hpp"
#include "OrvaneActions/model/ReceiveNotificatonContentDelegate.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterDelegate.hpp"
#include "host/Account.hpp"

#include <memory>
#include <string>

namespace host {

// What the host is told by the notification side, written to the account
// (kind "notif"): each notification finalised (place result), each one
// refused by a filter (of the global chain or the campaign caps; each
// withdrawal refused too; a refusal by the recurrence filter with its reason,
// read from the content's campaign), each one the user tapped that reached
// the receivers (a dismissal reaches none).
//
// Threads: the thread that drives the world.
class NotificationObserver final : public orvane::PlaceResult,
                                   public orvane::ReceiveNotificatonContentDelegate,
                                   public orvane::NotificationFilterDelegate {
public:
    // REQUIRES: account is not null.
    explicit NotificationObserver(std::shared_ptr<Account> account);

    void onPlaceContentDisplayed(const std::shared_ptr<orvane::PlaceInformation>& placeInformation) override;
    void didReceivePlaceNotification(const std::shared_ptr<orvane::PlaceNotification>& placeNotification) override;
    void notificationRefused(const std::string& filterName,
                             const std::shared_ptr<orvane::PlaceNotification>& placeNotification) override;
    void notificationDeletionRefused(const std::string& filterName,
                                     const std::shared_ptr<orvane::PlaceNotification>& placeNotification) override;

    std::size_t finalised() const { return finalised_; }
    std::size_t refused() const { return refused_; }
    std::size_t answered() const { return answered_; }

    // The content's id and quoted title (for the host's own), its uniq id
    // otherwise; "none" for null.
    static std::string describe(const orvane::PlaceContent* content);

private:
    const std::shared_ptr<Account> account_;
    std::size_t finalised_ = 0;
    std::size_t refused_ = 0;
    std::size_t answered_ = 0;
};

} // namespace host

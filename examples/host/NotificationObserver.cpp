/*
 * Turns the kit's notification callbacks into account lines of kind "notif", each with a readable
 * text and a small JSON object built only when the account asks for it. It also counts finalised,
 * answered and refused notifications. The content is named through describe in the text and by its
 * uniq id in the fields. Withdrawal refusals are written but not counted.
 */
#include "host/NotificationObserver.hpp"

#include "host/HostPlaceContent.hpp"

#include "OrvaneActions/model/Campaign.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterRecurrence.hpp"

namespace host {
namespace {

std::string idOf(const orvane::PlaceContent* content) {
    // Null content gives an empty id in the fields, where describe says "none".
    return content != nullptr ? content->getUniqId() : std::string();
}

// Why the recurrence filter refused a notification, read from its campaign:
// the filter refuses only when no interval covers the present.
std::string recurrenceReason(const orvane::PlaceNotification* placeNotification) {
    // A null notification reads the same as one without a campaign.
    const auto campaign = placeNotification != nullptr ? placeNotification->getCampaign() : nullptr;
    if (!campaign) return "the content has no campaign";
    if (campaign->getIntervals().empty()) return "the campaign has no interval";
    return "none of the campaign's intervals covers now";
}

} // namespace

NotificationObserver::NotificationObserver(std::shared_ptr<Account> account) : account_(std::move(account)) {}

std::string NotificationObserver::describe(const orvane::PlaceContent* content) {
    if (content == nullptr) return "none";
    // Host-built contents describe themselves; any other content falls back to its uniq id.
    if (auto own = dynamic_cast<const HostPlaceContent*>(content)) return own->describedAs();
    return content->getUniqId();
}

void NotificationObserver::onPlaceContentDisplayed(const std::shared_ptr<orvane::PlaceInformation>& placeInformation) {
    ++finalised_;
    // The place information is named through the same describe as the contents.
    account_->record("notif", "finalised " + describe(placeInformation.get()) + ": shown to the user", [&] {
        return Account::Fields{{"action", "finalised"}, {"content", idOf(placeInformation.get())}};
    });
}

void NotificationObserver::didReceivePlaceNotification(
    const std::shared_ptr<orvane::PlaceNotification>& placeNotification) {
    ++answered_;
    account_->record("notif", "answered " + describe(placeNotification.get()) + ": the receiver is told", [&] {
        return Account::Fields{{"action", "answered"}, {"content", idOf(placeNotification.get())}};
    });
}

void NotificationObserver::notificationRefused(const std::string& filterName,
                                               const std::shared_ptr<orvane::PlaceNotification>& placeNotification) {
    ++refused_;
    // Only refusals by the recurrence filter get a reason; for any other filter the reason stays
    // empty and is left out of both the text and the fields.
    const std::string reason = filterName == orvane::NotificationFilterRecurrence::FILTER_NAME
                                   ? recurrenceReason(placeNotification.get())
                                   : std::string();
    account_->record("notif",
                     "refused " + describe(placeNotification.get()) + " by the filter " + filterName +
                         (reason.empty() ? "" : ": " + reason),
                     [&] {
                         Account::Fields fields{
                             {"action", "refused"}, {"content", idOf(placeNotification.get())}, {"filter", filterName}};
                         if (!reason.empty()) fields["reason"] = reason;
                         return fields;
                     });
}

// Unlike the other callbacks this one bumps no counter, so refused() counts only refusals of a
// notification, not of its withdrawal.
void NotificationObserver::notificationDeletionRefused(
    const std::string& filterName, const std::shared_ptr<orvane::PlaceNotification>& placeNotification) {
    account_->record(
        "notif", "withdrawal of " + describe(placeNotification.get()) + " refused by the filter " + filterName, [&] {
            return Account::Fields{
                {"action", "withdrawalRefused"}, {"content", idOf(placeNotification.get())}, {"filter", filterName}};
        });
}

} // namespace host

/*
 * Sits between the kit and the simulated notification centre: requests, removals and queries go
 * through to the centre, while schedules, refusals, deliveries, cancellations and withdrawals are
 * written to the account as "notif" lines, the first three also counted. The object is the
 * centre's delegate too, and hands willPresent, didReceive and openSettings on to the delegate set
 * on itself, with default answers when none handles them. Callbacks hold it weakly, so one that
 * runs after it is gone writes nothing. create builds it and registers it as delegate in one step.
 */
#include "host/RecordingNotificationCenter.hpp"

#include "OrvaneCommon/NumberUtils.hpp"

#include <unordered_set>

namespace host {
namespace {

std::string shown(const platform::NotificationRequest& request) {
    // Names a request as its identifier and quoted title, e.g. n1 "Sale".
    return request.identifier + " \"" + request.content.title + "\"";
}

} // namespace

std::shared_ptr<RecordingNotificationCenter> RecordingNotificationCenter::create(
    std::shared_ptr<platform::sim::SimNotificationCenter> center, std::shared_ptr<platform::TaskRunner> runner,
    std::function<double()> now, std::shared_ptr<Account> account) {
    // Owned by a shared_ptr before setDelegate, which takes that pointer; weak_from_this in add
    // also needs the object to be owned this way.
    std::shared_ptr<RecordingNotificationCenter> made(
        new RecordingNotificationCenter(std::move(center), std::move(runner), std::move(now), std::move(account)));
    made->center_->setDelegate(made);
    return made;
}

RecordingNotificationCenter::RecordingNotificationCenter(std::shared_ptr<platform::sim::SimNotificationCenter> center,
                                                         std::shared_ptr<platform::TaskRunner> runner,
                                                         std::function<double()> now, std::shared_ptr<Account> account)
    : center_(std::move(center)), runner_(std::move(runner)), now_(std::move(now)), account_(std::move(account)) {}

void RecordingNotificationCenter::add(platform::NotificationRequest request, AddCompletion completion) {
    // Identifier, text and delay are taken before the request is moved into the centre.
    const std::string identifier = request.identifier;
    const std::string text = shown(request);
    // No trigger means the request is due at once: delay stays empty and the text reads "due now".
    const std::optional<double> delay = request.trigger ? std::optional<double>(request.trigger->seconds)
                                                        : std::nullopt;
    // Held weakly so a late completion or check writes nothing once this object is gone; the
    // caller's completion still runs.
    std::weak_ptr<RecordingNotificationCenter> weak = weak_from_this();
    center_->add(std::move(request), [weak, identifier, text, delay,
                                      inner = std::move(completion)](std::optional<platform::NotificationError> error) {
        if (auto self = weak.lock()) {
            if (error) {
                ++self->refused_;
                self->account_->record("notif",
                                       "refused " + text + " by the centre: " + error->localizedDescription +
                                           " (code " + std::to_string(error->code) + ")",
                                       [&] {
                                           return Account::Fields{{"action", "centreRefused"},
                                                                  {"identifier", identifier},
                                                                  {"code", error->code}};
                                       });
            } else {
                ++self->scheduled_;
                // Images are read back from the centre's stored request, since the local one has
                // been moved away.
                const auto images = self->attachmentsOf(identifier);
                std::string shownImages;
                for (const auto& image : images) shownImages += (shownImages.empty() ? ", with image " : ", ") + image;
                self->account_->record("notif",
                                       "scheduled " + text +
                                           (delay ? ", due in " + orvane::NumberUtils::doubleText(*delay) + " s"
                                                  : std::string(", due now")) +
                                           shownImages,
                                       [&] {
                                           Account::Fields fields{{"action", "scheduled"},
                                                                  {"identifier", identifier},
                                                                  {"delay", delay.value_or(0.0)}};
                                           if (!images.empty()) fields["images"] = images;
                                           return fields;
                                       });
            }
        }
        // The caller's completion runs after the line is written, error or not.
        if (inner) inner(error);
    });
    // After the centre's own firing of the same due time.
    runner_->post(delay.value_or(0.0), [weak, identifier] {
        if (auto self = weak.lock()) self->checkDelivery(identifier);
    });
}

std::vector<std::string> RecordingNotificationCenter::attachmentsOf(const std::string& identifier) const {
    // The centre's copy of the request: pending, or delivered at once.
    auto request = center_->pendingRequest(identifier);
    // When the request is no longer pending, the delivered notification's request is used; a
    // request found in neither gives no images.
    if (!request) {
        if (auto notification = center_->deliveredNotification(identifier)) request = std::move(notification->request);
    }
    std::vector<std::string> identifiers;
    if (request) {
        for (const auto& attachment : request->content.attachments) identifiers.push_back(attachment.identifier);
    }
    return identifiers;
}

void RecordingNotificationCenter::checkDelivery(const std::string& identifier) {
    const auto notification = center_->deliveredNotification(identifier);
    // A notification missing, removed before its time, or with a date other than now_() is not
    // recorded, so an older delivery under the same identifier is not counted again.
    if (!notification || notification->date != now_()) return;
    ++delivered_;
    account_->record("notif", "delivered " + shown(notification->request), [&] {
        return Account::Fields{{"action", "delivered"}, {"identifier", identifier}};
    });
}

void RecordingNotificationCenter::removePendingNotificationRequests(const std::vector<std::string>& identifiers) {
    // Each listed identifier is written once, and only while still pending; the whole list,
    // duplicates included, is still forwarded.
    std::unordered_set<std::string> seen;
    for (const auto& identifier : identifiers) {
        if (!seen.insert(identifier).second) continue;
        const auto request = center_->pendingRequest(identifier);
        if (!request) continue;
        account_->record("notif", "cancelled " + shown(*request) + " before its time", [&] {
            return Account::Fields{{"action", "cancelled"}, {"identifier", identifier}};
        });
    }
    center_->removePendingNotificationRequests(identifiers);
}

void RecordingNotificationCenter::removeDeliveredNotifications(const std::vector<std::string>& identifiers) {
    // As above, for the delivered list: each identifier found there is written once before the
    // full list is forwarded.
    std::unordered_set<std::string> seen;
    for (const auto& identifier : identifiers) {
        if (!seen.insert(identifier).second) continue;
        const auto notification = center_->deliveredNotification(identifier);
        if (!notification) continue;
        account_->record("notif", "withdrawn " + shown(notification->request) + " from the delivered list", [&] {
            return Account::Fields{{"action", "withdrawn"}, {"identifier", identifier}};
        });
    }
    center_->removeDeliveredNotifications(identifiers);
}

// The four queries go straight to the centre and write nothing.
void RecordingNotificationCenter::getPendingNotificationRequests(PendingHandler handler) {
    center_->getPendingNotificationRequests(std::move(handler));
}

void RecordingNotificationCenter::getDeliveredNotifications(DeliveredHandler handler) {
    center_->getDeliveredNotifications(std::move(handler));
}

void RecordingNotificationCenter::requestAuthorization(AuthorizationHandler handler) {
    center_->requestAuthorization(std::move(handler));
}

void RecordingNotificationCenter::getAuthorizationStatus(AuthorizationStatusHandler handler) {
    center_->getAuthorizationStatus(std::move(handler));
}

bool RecordingNotificationCenter::handlesWillPresent() const {
    // True only when a delegate is set on this object and that delegate handles the call; the
    // other two handles methods follow the same rule.
    auto target = delegate();
    return target && target->handlesWillPresent();
}

void RecordingNotificationCenter::willPresent(
    const platform::Notification& notification,
    std::function<void(platform::NotificationPresentationOptions)> completion) {
    if (auto target = delegate(); target && target->handlesWillPresent()) {
        target->willPresent(notification, std::move(completion));
        return;
    }
    // With no handling delegate the completion still runs, with default-constructed presentation
    // options.
    completion({});
}

bool RecordingNotificationCenter::handlesDidReceive() const {
    auto target = delegate();
    return target && target->handlesDidReceive();
}

void RecordingNotificationCenter::didReceive(const platform::NotificationResponse& response,
                                             std::function<void()> completion) {
    if (auto target = delegate(); target && target->handlesDidReceive()) {
        target->didReceive(response, std::move(completion));
        return;
    }
    // Likewise the completion runs at once when no delegate handles the response.
    completion();
}

bool RecordingNotificationCenter::handlesOpenSettings() const {
    auto target = delegate();
    return target && target->handlesOpenSettings();
}

void RecordingNotificationCenter::openSettings(const std::optional<platform::Notification>& notification) {
    // With no handling delegate the request does nothing.
    if (auto target = delegate(); target && target->handlesOpenSettings()) target->openSettings(notification);
}

} // namespace host

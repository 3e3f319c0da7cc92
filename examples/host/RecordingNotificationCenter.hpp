#pragma once

#include "host/Account.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/TaskRunner.hpp"
#include "platform/sim/SimNotificationCenter.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

// The notification centre as the kit sees it in the host: every call goes to
// the simulated centre, and the account gets (kind "notif") each request
// scheduled (with the identifiers of the images the centre keeps for it) or
// refused by the centre when its answer comes, each one
// delivered at its time, each pending one cancelled and each delivered one
// withdrawn by the kit (identifiers the centre did not list are left out,
// the others written in the order the kit named them). Each line looks up
// the one request it names: the work is linear in what the kit asks, not in
// what the centre holds.
//
// Delivery: for each accepted timed request, a check runs on `runner` at the
// request's due time, after the centre's own firing (equal due times run in
// posting order); it writes the line when the centre lists the identifier as
// delivered at that very time. A request replaced or removed before its time
// writes nothing.
//
// Delegate: it takes the simulated centre's delegate slot and passes each
// callback on to its own delegate (the one the kit sets on it), which is
// asked when the callback runs.
//
// Threads: the thread that drives the world. Made by create().
class RecordingNotificationCenter final : public platform::NotificationCenter,
                                          public platform::NotificationCenterDelegate,
                                          public std::enable_shared_from_this<RecordingNotificationCenter> {
public:
    // REQUIRES: no argument is null or empty.
    static std::shared_ptr<RecordingNotificationCenter> create(
        std::shared_ptr<platform::sim::SimNotificationCenter> center, std::shared_ptr<platform::TaskRunner> runner,
        std::function<double()> now, std::shared_ptr<Account> account);

    void add(platform::NotificationRequest request, AddCompletion completion) override;
    void removePendingNotificationRequests(const std::vector<std::string>& identifiers) override;
    void removeDeliveredNotifications(const std::vector<std::string>& identifiers) override;
    void getPendingNotificationRequests(PendingHandler handler) override;
    void getDeliveredNotifications(DeliveredHandler handler) override;
    void requestAuthorization(AuthorizationHandler handler) override;
    void getAuthorizationStatus(AuthorizationStatusHandler handler) override;

    bool handlesWillPresent() const override;
    void willPresent(const platform::Notification& notification,
                     std::function<void(platform::NotificationPresentationOptions)> completion) override;
    bool handlesDidReceive() const override;
    void didReceive(const platform::NotificationResponse& response, std::function<void()> completion) override;
    bool handlesOpenSettings() const override;
    void openSettings(const std::optional<platform::Notification>& notification) override;

    std::size_t scheduled() const { return scheduled_; }
    std::size_t delivered() const { return delivered_; }
    std::size_t refused() const { return refused_; }

private:
    RecordingNotificationCenter(std::shared_ptr<platform::sim::SimNotificationCenter> center,
                                std::shared_ptr<platform::TaskRunner> runner, std::function<double()> now,
                                std::shared_ptr<Account> account);
    void checkDelivery(const std::string& identifier);
    // The identifiers of the attachments of the centre's request `identifier`
    // (the copies it keeps); none when it holds no such request.
    std::vector<std::string> attachmentsOf(const std::string& identifier) const;

    const std::shared_ptr<platform::sim::SimNotificationCenter> center_;
    const std::shared_ptr<platform::TaskRunner> runner_;
    const std::function<double()> now_;
    const std::shared_ptr<Account> account_;
    std::size_t scheduled_ = 0;
    std::size_t delivered_ = 0;
    std::size_t refused_ = 0;
};

} // namespace host

#pragma once

#include "OrvaneActions/notification/filters/NotificationFilter.hpp"
#include "OrvaneCommon/DataHolderUserDefaults.hpp"
#include "OrvaneCommon/TimeProvider.hpp"

#include <any>
#include <memory>
#include <string>
#include <utility>

namespace orvane {

// A minimum time between two notifications, and a minimum time after the
// application went to the background: a notification is allowed only when
// both next times are strictly before now. Durations and next times persist
// in the global holder. The kit does not create this filter; a host may
// register one in the global chain.
class NotificationFilterSpamTimeFilter final : public NotificationFilter<DataHolderUserDefaults> {
public:
    static constexpr const char* FILTER_NAME = "spamTimeFilter";
    static constexpr const char* PARAM_MIN_TIME_BETWEEN_NOTIFICATION = "minTimeBetweenTwoNotifications";
    static constexpr const char* PARAM_MIN_TIME_WHEN_SWITCH_TO_BACKGROUND =
        "minTimeBeforeCreatingNotificationWhenAppEntersInBackground";
    static constexpr const char* keyTimeToCreateNextNotification =
        "com.tandrel.orvane.actions.spamtime..timeToCreateNextNotification";
    static constexpr const char* keyTimeToCreateNotifAfterEntersInBg =
        "com.tandrel.orvane.actions.spamtime.timeToCreateNotificationAfterAppInBg";

    // Both durations in seconds; both next times 0 (the first notification
    // passes); the wall clock of the installed platform.
    // REQUIRES: a platform is installed.
    NotificationFilterSpamTimeFilter(double minTimeBeforeCreatingNotifWhenEntersInBg,
                                     double minTimeBetweenTwoNotifications);

    const std::shared_ptr<TimeProvider>& getTimeProvider() const { return timeProvider_; }
    // REQUIRES: `timeProvider` is not null.
    void setTimeProvider(std::shared_ptr<TimeProvider> timeProvider) { timeProvider_ = std::move(timeProvider); }
    double getTimeToCreateNextNotification() const { return timeToCreateNextNotification_; }
    void setTimeToCreateNextNotification(double time) { timeToCreateNextNotification_ = time; }
    double getTimeToCreateNotificationAfterAppInBg() const { return timeToCreateNotificationAfterAppInBg_; }
    void setTimeToCreateNotificationAfterAppInBg(double time) { timeToCreateNotificationAfterAppInBg_ = time; }
    double getMinTimeBetweenTwoNotifications() const { return minTimeBetweenTwoNotifications_; }
    void setMinTimeBetweenTwoNotifications(double seconds) { minTimeBetweenTwoNotifications_ = seconds; }
    double getMinTimeBeforeCreatingNotifWhenEntersInBg() const { return minTimeBeforeCreatingNotifWhenEntersInBg_; }
    void setMinTimeBeforeCreatingNotifWhenEntersInBg(double seconds) {
        minTimeBeforeCreatingNotifWhenEntersInBg_ = seconds;
    }

    std::string getName() override { return FILTER_NAME; }
    // Always true.
    bool deleteCurrentNotification(const std::shared_ptr<PlaceNotification>& placeNotification) override;
    // True only when both next times are strictly before now.
    bool createNewNotification(const std::shared_ptr<PlaceNotification>& placeNotification) override;
    // When `created`, the next notification waits minTimeBetweenTwoNotifications.
    void onNotificationCreated(const std::shared_ptr<PlaceNotification>& placeNotification, bool created) override;
    void onNotificationDeleted(const std::shared_ptr<PlaceNotification>&, bool) override {}
    // The next notification waits minTimeBeforeCreatingNotifWhenEntersInBg.
    void onBackground() override;
    void onForeground() override {}
    // Replaces each value whose key `holder` contains; a key never written
    // leaves its value as it is.
    void load(const std::shared_ptr<DataHolderUserDefaults>& holder) override;
    void save(const std::shared_ptr<DataHolderUserDefaults>& holder) override;
    // Both durations and both next times become 0.
    void reset() override;
    // Reads the two durations (integers, milliseconds) of a
    // NotificationFilterParameters entry; each matching next time moves by the
    // change of its duration. A missing key, or a value that is not a 64-bit
    // integer, leaves its fields as they were; anything but an entry with
    // parameters changes nothing.
    void updateParameters(const std::any& parameters) override;
    bool shouldResetPlaceContentNotificationId() const { return false; }

private:
    std::shared_ptr<TimeProvider> timeProvider_;
    double timeToCreateNextNotification_ = 0;
    double timeToCreateNotificationAfterAppInBg_ = 0;
    double minTimeBetweenTwoNotifications_;
    double minTimeBeforeCreatingNotifWhenEntersInBg_;
};

} // namespace orvane

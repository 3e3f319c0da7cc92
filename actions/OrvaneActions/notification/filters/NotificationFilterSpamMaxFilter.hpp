#pragma once

#include "OrvaneActions/notification/filters/NotificationFilter.hpp"
#include "OrvaneCommon/DataHolderUserDefaults.hpp"
#include "OrvaneCommon/TimeProvider.hpp"

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace orvane {

// At most maxNumberNotifications notifications per window of inLapseTime
// seconds. A window starts at the first question asked while nothing is
// counted and restarts once it has run out. -1 for maxNumberNotifications
// means no limit (creations are still counted); -1 for inLapseTime means the
// window never restarts by time, so the count only grows until reset().
// Its limit, window, window end and count persist in the global holder.
class NotificationFilterSpamMaxFilter final : public NotificationFilter<DataHolderUserDefaults> {
public:
    static constexpr const char* FILTER_NAME = "spamMaxFilter";
    static constexpr const char* keyNextTime = "com.tandrel.orvane.actions.spammax.nextTime";
    static constexpr const char* keyCountNotifications = "com.tandrel.orvane.actions.spammax.coutNotif";
    // The settings and holder keys of the limit and the window.
    static constexpr const char* PARAM_MAX_NUMBER_NOTIFICATIONS = "maxNumberNotifications";
    static constexpr const char* PARAM_IN_LAPSE_TIME = "inLapseTime";

    // Count 0, the wall clock of the installed platform, the window ending
    // inLapseTime seconds from now.
    // REQUIRES: a platform is installed.
    NotificationFilterSpamMaxFilter(std::int64_t maxNumberNotifications, double inLapseTime);

    const std::shared_ptr<TimeProvider>& getTimeProvider() const { return timeProvider_; }
    // REQUIRES: `timeProvider` is not null.
    void setTimeProvider(std::shared_ptr<TimeProvider> timeProvider) { timeProvider_ = std::move(timeProvider); }
    double getNextTime() const { return nextTime_; }
    void setNextTime(double nextTime) { nextTime_ = nextTime; }
    double getInLapseTime() const { return inLapseTime_; }
    void setInLapseTime(double inLapseTime) { inLapseTime_ = inLapseTime; }
    std::int64_t getCountNotifications() const { return countNotifications_; }
    void setCountNotifications(std::int64_t count) { countNotifications_ = count; }
    std::int64_t getMaxNumberNotifications() const { return maxNumberNotifications_; }
    void setMaxNumberNotifications(std::int64_t max) { maxNumberNotifications_ = max; }

    std::string getName() override { return FILTER_NAME; }
    // Always true.
    bool deleteCurrentNotification(const std::shared_ptr<PlaceNotification>& placeNotification) override;
    // True when there is no limit or the window's count is below it.
    bool createNewNotification(const std::shared_ptr<PlaceNotification>& placeNotification) override;
    // Starts a new window when nothing is counted or the window has run out
    // (never when inLapseTime is -1).
    void testIfResetNeeded();
    // Counts the notification when `created`.
    void onNotificationCreated(const std::shared_ptr<PlaceNotification>& placeNotification, bool created) override;
    void onNotificationDeleted(const std::shared_ptr<PlaceNotification>&, bool) override {}
    void onBackground() override {}
    void onForeground() override {}
    // Replaces each value whose key `holder` contains; a key never written
    // leaves its value as it is (a fresh install keeps the built-in limits).
    void load(const std::shared_ptr<DataHolderUserDefaults>& holder) override;
    void save(const std::shared_ptr<DataHolderUserDefaults>& holder) override;
    // 3 notifications per 3600 seconds, count 0, the window ending in 3600 s.
    void reset() override;
    // Reads "maxNumberNotifications" (an integer) and "inLapseTime" (an
    // integer, milliseconds) of a NotificationFilterParameters entry; the
    // window's end moves by the change of the window. A missing key, or a
    // value that is not a 64-bit integer, leaves its field as it was; anything
    // but an entry with parameters changes nothing.
    void updateParameters(const std::any& parameters) override;
    bool shouldResetPlaceContentNotificationId() const { return false; }

private:
    std::shared_ptr<TimeProvider> timeProvider_;
    double nextTime_;
    double inLapseTime_;
    std::int64_t countNotifications_ = 0;
    std::int64_t maxNumberNotifications_;
};

} // namespace orvane

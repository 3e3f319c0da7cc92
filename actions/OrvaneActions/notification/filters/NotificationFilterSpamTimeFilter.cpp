/*
 * Enforces two waits before a notification. onNotificationCreated sets the earliest time for the
 * next notification after a creation. onBackground sets the earliest time after the app goes to
 * the background. createNewNotification allows a notification only once the clock is past both.
 * load, save and reset handle the two durations and the two next times together. updateParameters
 * moves each next time by the change of its duration, so a running wait keeps its start.
 */
#include "OrvaneActions/notification/filters/NotificationFilterSpamTimeFilter.hpp"

#include "OrvaneActions/notification/filters/NotificationFilterParameters.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"

namespace orvane {

namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/notification/filters/NotificationFilterSpamTimeFilter";

// Reads an integer duration in milliseconds under `key` into `duration`
// (seconds) and moves `nextTime` by the change. Other values change nothing
// but a warning line.
void applyDuration(const ValueMap& values, const char* key, double& duration, double& nextTime) {
    const auto found = values.find(key);
    if (found == values.end()) return;
    const auto milliseconds = found->second.asInteger();
    if (!milliseconds) {
        GlobalLogger::shared().warning(
            [&] {
                return NotificationFilterParameters::wrongKind(NotificationFilterSpamTimeFilter::FILTER_NAME, key,
                                                               "a whole number of milliseconds");
            },
            kLogSource, "updateParameters(parameters:)", __LINE__);
        return;
    }
    const double seconds = static_cast<double>(*milliseconds) / 1000;
    // The next time moves before the duration is replaced, since it needs the old duration; e.g. a
    // duration of 60 with next time 1060 and a new value of 30000 ms give 30 s and next time 1030.
    nextTime += seconds - duration;
    duration = seconds;
}

void loadIfPresent(const DataHolderUserDefaults& holder, const char* key, double& value) {
    // An absent key keeps the value set by the constructor or an earlier call.
    if (holder.contains(key)) value = holder.getDouble(key);
}

} // namespace

NotificationFilterSpamTimeFilter::NotificationFilterSpamTimeFilter(double minTimeBeforeCreatingNotifWhenEntersInBg,
                                                                   double minTimeBetweenTwoNotifications)
    : timeProvider_(std::make_shared<TimeProviderAbsolute>()),
      minTimeBetweenTwoNotifications_(minTimeBetweenTwoNotifications),
      minTimeBeforeCreatingNotifWhenEntersInBg_(minTimeBeforeCreatingNotifWhenEntersInBg) {}

bool NotificationFilterSpamTimeFilter::deleteCurrentNotification(const std::shared_ptr<PlaceNotification>&) {
    return true;
}

bool NotificationFilterSpamTimeFilter::createNewNotification(const std::shared_ptr<PlaceNotification>&) {
    // Read once so the log lines and the answer use the same instant.
    const double now = timeProvider_->getTime();
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"time remaining betwween two notification: ",
                            NumberUtils::doubleText(now - timeToCreateNextNotification_)};
        },
        kLogSource, "createNewNotification(placeNotification:)", __LINE__);
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"time remaining after switch to bg: ",
                            NumberUtils::doubleText(now - timeToCreateNotificationAfterAppInBg_)};
        },
        kLogSource, "createNewNotification(placeNotification:)", __LINE__);
    // Both comparisons are strict; e.g. created at 1000 with 60 s between gives a next time of
    // 1060, refused at 1060 and allowed at 1061 if the background wait has also passed.
    return timeToCreateNextNotification_ < now && timeToCreateNotificationAfterAppInBg_ < now;
}

void NotificationFilterSpamTimeFilter::onNotificationCreated(const std::shared_ptr<PlaceNotification>&, bool created) {
    // A creation that did not happen leaves the wait as it was.
    if (created) timeToCreateNextNotification_ = timeProvider_->getTime() + minTimeBetweenTwoNotifications_;
}

void NotificationFilterSpamTimeFilter::onBackground() {
    // Each call restarts the background wait from now, even while one is running.
    timeToCreateNotificationAfterAppInBg_ = timeProvider_->getTime() + minTimeBeforeCreatingNotifWhenEntersInBg_;
}

void NotificationFilterSpamTimeFilter::load(const std::shared_ptr<DataHolderUserDefaults>& holder) {
    loadIfPresent(*holder, PARAM_MIN_TIME_WHEN_SWITCH_TO_BACKGROUND, minTimeBeforeCreatingNotifWhenEntersInBg_);
    loadIfPresent(*holder, PARAM_MIN_TIME_BETWEEN_NOTIFICATION, minTimeBetweenTwoNotifications_);
    loadIfPresent(*holder, keyTimeToCreateNotifAfterEntersInBg, timeToCreateNotificationAfterAppInBg_);
    loadIfPresent(*holder, keyTimeToCreateNextNotification, timeToCreateNextNotification_);
}

void NotificationFilterSpamTimeFilter::save(const std::shared_ptr<DataHolderUserDefaults>& holder) {
    // All four values are written on every save, whatever load found.
    holder->putDouble(PARAM_MIN_TIME_WHEN_SWITCH_TO_BACKGROUND, minTimeBeforeCreatingNotifWhenEntersInBg_);
    holder->putDouble(PARAM_MIN_TIME_BETWEEN_NOTIFICATION, minTimeBetweenTwoNotifications_);
    holder->putDouble(keyTimeToCreateNotifAfterEntersInBg, timeToCreateNotificationAfterAppInBg_);
    holder->putDouble(keyTimeToCreateNextNotification, timeToCreateNextNotification_);
}

void NotificationFilterSpamTimeFilter::reset() {
    // With everything at 0 the next question passes as long as the clock reads after 0, and later
    // events add no wait until durations are set again.
    timeToCreateNextNotification_ = 0;
    timeToCreateNotificationAfterAppInBg_ = 0;
    minTimeBetweenTwoNotifications_ = 0;
    minTimeBeforeCreatingNotifWhenEntersInBg_ = 0;
}

void NotificationFilterSpamTimeFilter::updateParameters(const std::any& parameters) {
    const auto entry = NotificationFilterParameters::fromAny(parameters);
    if (!entry || !entry->getFilterParameters()) return;
    const auto& values = *entry->getFilterParameters();
    // Each call touches only its own duration and next time, so the order of the two does not
    // matter.
    applyDuration(values, PARAM_MIN_TIME_WHEN_SWITCH_TO_BACKGROUND, minTimeBeforeCreatingNotifWhenEntersInBg_,
                  timeToCreateNotificationAfterAppInBg_);
    applyDuration(values, PARAM_MIN_TIME_BETWEEN_NOTIFICATION, minTimeBetweenTwoNotifications_,
                  timeToCreateNextNotification_);
}

} // namespace orvane

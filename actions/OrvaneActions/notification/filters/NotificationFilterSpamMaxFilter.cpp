/*
 * Caps how many notifications pass in each window of time. createNewNotification and
 * onNotificationCreated both call testIfResetNeeded first. That call zeroes the count and moves
 * nextTime_ forward when the window has run out or nothing is counted. The question then compares
 * the count with the limit, and the callback adds one for each created notification. load and save
 * carry the window end, length, count and limit through the holder. updateParameters shifts the
 * window end by the change of length, so an open window keeps its start.
 */
#include "OrvaneActions/notification/filters/NotificationFilterSpamMaxFilter.hpp"

#include "OrvaneActions/notification/filters/NotificationFilterParameters.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"

namespace orvane {

namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/notification/filters/NotificationFilterSpamMaxFilter";

std::string text(double value) {
    return NumberUtils::doubleText(value);
}

// Logs a warning naming this filter, the setting and the kind it should have; the text is built
// inside the callable given to the logger, and the method is always reported as updateParameters
// with the caller's line.
void warnWrongKind(const char* setting, const char* expected, int line) {
    GlobalLogger::shared().warning(
        [&] {
            return NotificationFilterParameters::wrongKind(NotificationFilterSpamMaxFilter::FILTER_NAME, setting,
                                                           expected);
        },
        kLogSource, "updateParameters(parameters:)", line);
}

} // namespace

// nextTime_ is computed from timeProvider_, which is declared, and so initialized, before it; e.g.
// a clock reading 1000 and a window of 3600 put the window end at 4600.
NotificationFilterSpamMaxFilter::NotificationFilterSpamMaxFilter(std::int64_t maxNumberNotifications,
                                                                 double inLapseTime)
    : timeProvider_(std::make_shared<TimeProviderAbsolute>()),
      nextTime_(timeProvider_->getTime() + inLapseTime),
      inLapseTime_(inLapseTime),
      maxNumberNotifications_(maxNumberNotifications) {}

// A deletion neither frees nor uses a place in the count.
bool NotificationFilterSpamMaxFilter::deleteCurrentNotification(const std::shared_ptr<PlaceNotification>&) {
    return true;
}

void NotificationFilterSpamMaxFilter::testIfResetNeeded() {
    // The time is read once, so the log lines and any restart use the same instant.
    const double now = timeProvider_->getTime();
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{">>>>>> currentTime: ", text(now), " - nextTime: ", text(nextTime_)};
        },
        kLogSource, "testIfResetNeeded()", __LINE__);
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{">>>>>> diff: ", text(now - nextTime_)};
        },
        kLogSource, "testIfResetNeeded()", __LINE__);
    // With a window of -1 nothing here changes, so the count only grows; once it reaches a set
    // limit every question is refused until reset() or load() changes it.
    if (inLapseTime_ == -1) return;
    // Expiry is strict: now equal to nextTime_ keeps the window. Example: window 3600, nextTime_
    // 4600, now 5000 gives count 0 and nextTime_ 8600. The zero-count case starts the window at
    // the first question after an empty count, not at construction.
    if (nextTime_ < now || countNotifications_ == 0) {
        countNotifications_ = 0;
        nextTime_ = now + inLapseTime_;
        GlobalLogger::shared().debug(
            [&] {
                return LogItems{"reset count notifications - nextTime: ", text(nextTime_)};
            },
            kLogSource, "testIfResetNeeded()", __LINE__);
    }
}

bool NotificationFilterSpamMaxFilter::createNewNotification(const std::shared_ptr<PlaceNotification>&) {
    testIfResetNeeded();
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"countNotifications: ", std::to_string(countNotifications_),
                            " - maxNumber: ", std::to_string(maxNumberNotifications_)};
        },
        kLogSource, "createNewNotification(placeNotification:)", __LINE__);
    // Example: with a limit of 3, count 2 allows and count 3 refuses. A limit of 0, or any
    // negative limit other than -1, refuses every notification.
    return maxNumberNotifications_ == -1 || countNotifications_ < maxNumberNotifications_;
}

void NotificationFilterSpamMaxFilter::onNotificationCreated(const std::shared_ptr<PlaceNotification>&, bool created) {
    // Time may have passed since the question, so the check runs again and the creation is counted
    // in the window current at that moment.
    testIfResetNeeded();
    if (created) ++countNotifications_;
}

// A loaded window end may already be past; the next testIfResetNeeded then starts a new window.
void NotificationFilterSpamMaxFilter::load(const std::shared_ptr<DataHolderUserDefaults>& holder) {
    if (holder->contains(keyNextTime)) nextTime_ = holder->getDouble(keyNextTime);
    if (holder->contains(keyCountNotifications)) countNotifications_ = holder->getInt(keyCountNotifications);
    if (holder->contains(PARAM_MAX_NUMBER_NOTIFICATIONS)) {
        maxNumberNotifications_ = holder->getInt(PARAM_MAX_NUMBER_NOTIFICATIONS);
    }
    if (holder->contains(PARAM_IN_LAPSE_TIME)) inLapseTime_ = holder->getDouble(PARAM_IN_LAPSE_TIME);
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{">>>>>> load: ", text(nextTime_)};
        },
        kLogSource, "load(holder:)", __LINE__);
}

void NotificationFilterSpamMaxFilter::save(const std::shared_ptr<DataHolderUserDefaults>& holder) {
    // The limit and the window are stored under the setting names, which are the keys load reads
    // back.
    holder->putInt(PARAM_MAX_NUMBER_NOTIFICATIONS, maxNumberNotifications_);
    holder->putDouble(PARAM_IN_LAPSE_TIME, inLapseTime_);
    holder->putDouble(keyNextTime, nextTime_);
    holder->putInt(keyCountNotifications, countNotifications_);
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{">>>>>> save: ", text(nextTime_)};
        },
        kLogSource, "save(holder:)", __LINE__);
}

// These built-in values ignore the ones given to the constructor.
void NotificationFilterSpamMaxFilter::reset() {
    inLapseTime_ = 3600;
    countNotifications_ = 0;
    maxNumberNotifications_ = 3;
    nextTime_ = timeProvider_->getTime() + 3600;
}

void NotificationFilterSpamMaxFilter::updateParameters(const std::any& parameters) {
    const auto entry = NotificationFilterParameters::fromAny(parameters);
    if (!entry || !entry->getFilterParameters()) return;
    const auto& values = *entry->getFilterParameters();
    // Kept so the window end can be moved by the change of length when the window is updated.
    const double previousLapseTime = inLapseTime_;
    if (const auto found = values.find(PARAM_IN_LAPSE_TIME); found != values.end()) {
        if (const auto milliseconds = found->second.asInteger()) {
            // Milliseconds become fractional seconds, e.g. 1500 gives 1.5 and 90000 gives 90.
            inLapseTime_ = static_cast<double>(*milliseconds) / 1000;
        } else {
            warnWrongKind(PARAM_IN_LAPSE_TIME, "a whole number of milliseconds", __LINE__);
        }
    }
    if (const auto found = values.find(PARAM_MAX_NUMBER_NOTIFICATIONS); found != values.end()) {
        if (const auto max = found->second.asInteger()) {
            maxNumberNotifications_ = *max;
        } else {
            warnWrongKind(PARAM_MAX_NUMBER_NOTIFICATIONS, "a whole number", __LINE__);
        }
    }
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{">>>>>> updateParams - previousLapstime: ", text(previousLapseTime),
                            " - inLapsTime: ", text(inLapseTime_)};
        },
        kLogSource, "updateParameters(parameters:)", __LINE__);
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{">>>>>> updateParams - nextime before: ", text(nextTime_)};
        },
        kLogSource, "updateParameters(parameters:)", __LINE__);
    // Example: window end 4600, old window 3600 and new window 90 give 4600 - 3600 + 90 = 1090,
    // which is the same start plus the new length. Without a new window the end stays put.
    nextTime_ = nextTime_ - previousLapseTime + inLapseTime_;
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{">>>>>> updateParams - nextime after: ", text(nextTime_)};
        },
        kLogSource, "updateParameters(parameters:)", __LINE__);
}

} // namespace orvane

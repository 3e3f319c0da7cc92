/*
 * Asks for the notification permission text at each move to the foreground or the background.
 * Through onStatus, it sends a NOTIFICATION_STATUS record when the text differs from the
 * remembered one or none was recorded. It then saves the new text and SAVED_ONCE and asks for an
 * upload. The remembered pair is loaded from the store at creation, with "notDetermined" as the
 * default text.
 */
#include "VayloAnalytics/log/LogGeneratorNotificationStatus.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/PermissionHelper.hpp"
#include "VayloAnalytics/log/StoredValues.hpp"
#include "VayloAnalytics/model/log/VayloLogNotificationStatus.hpp"

#include <utility>

namespace vaylo {
namespace {
constexpr const char* kLogSource = "analytics/VayloAnalytics/log/LogGeneratorNotificationStatus";
} // namespace

LogGeneratorNotificationStatus::LogGeneratorNotificationStatus(std::shared_ptr<AnalyticsManager> analyticsManager,
                                                               std::shared_ptr<platform::KeyValueStore> userDefaults)
    : analyticsManager_(std::move(analyticsManager)),
      userDefaults_(std::move(userDefaults)),
      lastAuthorizationStatus_(StoredValues::string(*userDefaults_, STATUS).value_or("notDetermined")),
      savedOnce_(StoredValues::boolean(*userDefaults_, SAVED_ONCE)) {}

void LogGeneratorNotificationStatus::onAppInForeground() {
    generateLog();
}

void LogGeneratorNotificationStatus::onAppInBackground() {
    generateLog();
}

void LogGeneratorNotificationStatus::generateLog() {
    // A weak reference keeps a pending answer from holding the generator alive; without shared_ptr
    // ownership weak_from_this is empty and every answer is dropped.
    const std::weak_ptr<LogGeneratorNotificationStatus> weak = weak_from_this();
    orvane::PermissionHelper::getNotificationsStatus()
        .map([weak](const std::string& status) {
            if (auto self = weak.lock()) self->onStatus(status);
        })
        .catchError([](const orvane::PromiseError& error) {
            orvane::GlobalLogger::shared().debug(
                [&] {
                    return orvane::LogItems{TAG, error.text()};
                },
                kLogSource, "generateLog()", 60);
        });
}

void LogGeneratorNotificationStatus::onStatus(const std::string& status) {
    // savedOnce_ makes the first answer send even when it equals the default "notDetermined", e.g.
    // on a fresh install.
    if (savedOnce_ && status == lastAuthorizationStatus_) return;
    analyticsManager_->sendLog(std::make_shared<VayloLogNotificationStatus>(status));
    savedOnce_ = true;
    lastAuthorizationStatus_ = status;
    userDefaults_->set(SAVED_ONCE, true);
    userDefaults_->set(STATUS, status);
    userDefaults_->synchronize();
    // The upload is asked only after the new text is saved and synchronised.
    analyticsManager_->pushLogsNow();
}

} // namespace vaylo

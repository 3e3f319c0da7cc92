#pragma once

#include "OrvaneCommon/AppStateDelegate.hpp"
#include "VayloAnalytics/AnalyticsManager.hpp"
#include "platform/KeyValueStore.hpp"

#include <memory>
#include <string>

namespace vaylo {

// Sends a "NOTIFICATION_STATUS" record, then asks for an upload, when the
// notification permission's text (PermissionHelper::getNotificationsStatus)
// differs from the last one recorded, or was never recorded (SAVED_ONCE):
// checked at each move to the foreground or the background.
//
// Each check asks anew and returns at once; the answer is handled on the
// main queue and compares with the text remembered when it runs, so two
// pending answers are each compared in turn. A failed ask (no notification
// centre) writes one debug line and changes nothing.
//
// Threads: checks on the caller's; answers on the main queue, where the
// remembered state is read and written. REQUIRES: owned by a std::shared_ptr
// (answers that arrive after the generator went are dropped); the manager
// and the store are not null.
class LogGeneratorNotificationStatus : public orvane::AppStateDelegate,
                                       public std::enable_shared_from_this<LogGeneratorNotificationStatus> {
public:
    static constexpr const char* STATUS = "com.tandrel.logGenerator.notification.status";
    static constexpr const char* SAVED_ONCE = "com.tandrel.logGenerator.notification.savedOnce";
    static constexpr const char* TAG = "LogGeneratorNotificationStatus";

    LogGeneratorNotificationStatus(std::shared_ptr<AnalyticsManager> analyticsManager,
                                   std::shared_ptr<platform::KeyValueStore> userDefaults);

    void onAppInForeground() override;
    void onAppInBackground() override;

    // The check.
    void generateLog();

    // Read on the main queue.
    const std::string& lastAuthorizationStatus() const { return lastAuthorizationStatus_; }
    bool savedOnce() const { return savedOnce_; }

private:
    void onStatus(const std::string& status);

    const std::shared_ptr<AnalyticsManager> analyticsManager_;
    const std::shared_ptr<platform::KeyValueStore> userDefaults_;
    std::string lastAuthorizationStatus_;
    bool savedOnce_;
};

} // namespace vaylo

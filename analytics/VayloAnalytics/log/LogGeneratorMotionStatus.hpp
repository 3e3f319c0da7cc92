#pragma once

#include "OrvaneCommon/AppStateDelegate.hpp"
#include "VayloAnalytics/AnalyticsManager.hpp"
#include "platform/KeyValueStore.hpp"

#include <memory>
#include <optional>
#include <string>

namespace vaylo {

// Sends a "MOTION_STATUS" record when the motion-activity authorisation's
// text differs from the last one recorded: checked at each move to the
// foreground or the background, from system 11.0 (before, nothing happens).
// The store's MOTION_STATUS is read at each check, not at creation.
//
// Texts: "restricted", "denied", "authorized", and "notDetermined" for any
// other raw status (platform::MotionAuthorizationStatus's order).
//
// A platform without a motion service (Linux) is logged once, at creation,
// and its checks do nothing.
//
// Threads: the caller's. REQUIRES: the manager and the store are not null.
class LogGeneratorMotionStatus : public orvane::AppStateDelegate {
public:
    static constexpr const char* MOTION_STATUS = "com.tandrel.log.generator.motion.status";

    LogGeneratorMotionStatus(std::shared_ptr<AnalyticsManager> analyticsManager,
                             std::shared_ptr<platform::KeyValueStore> userDefaults);

    void onAppInForeground() override;
    void onAppInBackground() override;
    // The text of the installed motion service's authorisation; none without
    // a motion service.
    static std::optional<std::string> getStatus();
    // The text of a raw authorisation status.
    static std::string statusText(int rawStatus);
    // The check, from system 11.0.
    void generateLog();
    // The check with the text given.
    void generateLog(const std::string& status);

    const std::string& lastStatus() const { return lastStatus_; }

private:
    std::string lastStatus_;
    const std::shared_ptr<platform::KeyValueStore> userDefaults_;
    const std::shared_ptr<AnalyticsManager> analyticsManager_;
};

} // namespace vaylo

#pragma once

#include "OrvaneCommon/AppStateDelegate.hpp"
#include "VayloAnalytics/AnalyticsManager.hpp"
#include "platform/KeyValueStore.hpp"

#include <memory>

namespace vaylo {

// Sends a "LOCATION_STATUS" record of the location services switch when it
// differs from the last one recorded, or was never recorded (SAVED_ONCE):
// checked at each move to the foreground or the background, through the
// installed platform's location service. A platform without one (Linux) is
// logged once, at creation, and its checks do nothing.
//
// Threads: the caller's. REQUIRES: the manager and the store are not null.
class LogGeneratorLocationProviderEnabled : public orvane::AppStateDelegate {
public:
    static constexpr const char* STATUS = "com.tandrel.logGenerator.providerEnabled.status";
    static constexpr const char* SAVED_ONCE = "com.tandrel.logGenerator.providerEnabled.savedOnce";

    LogGeneratorLocationProviderEnabled(std::shared_ptr<AnalyticsManager> analyticsManager,
                                        std::shared_ptr<platform::KeyValueStore> userDefaults);

    // The check with the switch given.
    void generateLogs(bool isEnabled);
    void onAppInForeground() override;
    void onAppInBackground() override;
    // The switch; false without a location service.
    static bool checkIfLocationServiceIsEnabled();

    bool lastStatus() const { return lastStatus_; }
    bool savedOnce() const { return savedOnce_; }

private:
    void check();

    const std::shared_ptr<AnalyticsManager> analyticsManager_;
    const std::shared_ptr<platform::KeyValueStore> userDefaults_;
    bool lastStatus_;
    bool savedOnce_;
};

} // namespace vaylo

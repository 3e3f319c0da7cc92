#pragma once

#include "OrvaneCommon/AppStateDelegate.hpp"
#include "OrvaneCommon/WifiUtils.hpp"
#include "VayloAnalytics/AnalyticsManager.hpp"
#include "platform/KeyValueStore.hpp"

#include <memory>

namespace vaylo {

// Sends a "WIFI_STATUS" record when the Wi-Fi switch differs from the last
// one recorded, checked at each move to the foreground or the background.
// The last recorded state lives under WIFI_STATUS of the store (false when
// none is stored), so a first check with Wi-Fi off sends nothing.
//
// Threads: the caller's (the host's application-state relay). REQUIRES: the
// manager and the store are not null.
class LogGeneratorWifiStatus : public orvane::AppStateDelegate {
public:
    static constexpr const char* WIFI_STATUS = "com.tandrel.log.generator.wifi.status";

    LogGeneratorWifiStatus(std::shared_ptr<AnalyticsManager> analyticsManager,
                           std::shared_ptr<platform::KeyValueStore> userDefaults);

    void onAppInForeground() override;
    void onAppInBackground() override;

    // The check: a record, then the store, when the switch changed.
    void generateLog();

    bool lastWifiStatus() const { return lastWifiStatus_; }

private:
    bool lastWifiStatus_;
    const std::shared_ptr<platform::KeyValueStore> userDefaults_;
    const std::shared_ptr<AnalyticsManager> analyticsManager_;
    const orvane::WifiUtils networkUtils_;
};

} // namespace vaylo

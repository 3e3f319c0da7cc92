/*
 * On each foreground and background move, compares the Wi-Fi switch with the last recorded state
 * and, on a change, sends one record and persists the new state for later checks and launches.
 */
#include "VayloAnalytics/log/LogGeneratorWifiStatus.hpp"

#include "VayloAnalytics/log/StoredValues.hpp"
#include "VayloAnalytics/model/log/VayloLogWifiStatus.hpp"

#include <utility>

namespace vaylo {

LogGeneratorWifiStatus::LogGeneratorWifiStatus(std::shared_ptr<AnalyticsManager> analyticsManager,
                                               std::shared_ptr<platform::KeyValueStore> userDefaults)
    : lastWifiStatus_(StoredValues::boolean(*userDefaults, WIFI_STATUS)),
      userDefaults_(std::move(userDefaults)),
      analyticsManager_(std::move(analyticsManager)) {}

void LogGeneratorWifiStatus::onAppInForeground() {
    generateLog();
}

void LogGeneratorWifiStatus::onAppInBackground() {
    generateLog();
}

void LogGeneratorWifiStatus::generateLog() {
    const bool current = networkUtils_.isWifiEnabled();
    if (current == lastWifiStatus_) return;
    analyticsManager_->sendLog(std::make_shared<VayloLogWifiStatus>(current));
    userDefaults_->set(WIFI_STATUS, current);
    userDefaults_->synchronize();
    lastWifiStatus_ = current;
}

} // namespace vaylo

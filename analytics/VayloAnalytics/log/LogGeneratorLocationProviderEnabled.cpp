/*
 * Watches the location-services switch at each move to the foreground or the background. check
 * reads the installed platform's location service and passes its switch to generateLogs.
 * generateLogs compares the switch with the remembered value; when it differs or nothing was
 * recorded, it sends a LOCATION_STATUS record and saves the new value and SAVED_ONCE to the store.
 * The remembered pair is loaded from the store at creation, so the comparison carries across
 * launches. No upload is asked here.
 */
#include "VayloAnalytics/log/LogGeneratorLocationProviderEnabled.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "VayloAnalytics/log/StoredValues.hpp"
#include "VayloAnalytics/model/log/VayloLogLocation.hpp"
#include "platform/LocationService.hpp"
#include "platform/Platform.hpp"

#include <utility>

namespace vaylo {
namespace {
constexpr const char* kLogSource = "analytics/VayloAnalytics/log/LogGeneratorLocationProviderEnabled";

// Null when no services are installed or they carry no location service; callers read null as
// "disabled" or as "skip".
std::shared_ptr<platform::LocationService> installedLocationService() {
    const auto services = platform::installedServices();
    return services ? services->location : nullptr;
}

} // namespace

LogGeneratorLocationProviderEnabled::LogGeneratorLocationProviderEnabled(
    std::shared_ptr<AnalyticsManager> analyticsManager, std::shared_ptr<platform::KeyValueStore> userDefaults)
    : analyticsManager_(std::move(analyticsManager)),
      userDefaults_(std::move(userDefaults)),
      lastStatus_(StoredValues::boolean(*userDefaults_, STATUS)),
      savedOnce_(StoredValues::boolean(*userDefaults_, SAVED_ONCE)) {
    if (!installedLocationService()) {
        orvane::GlobalLogger::shared().warning(
            [] {
                return orvane::LogItems{
                    "LogGeneratorLocationProviderEnabled - no location service on this platform: no record"};
            },
            kLogSource, "init(analyticsManager:userDefaults:)", __LINE__);
    }
}

void LogGeneratorLocationProviderEnabled::generateLogs(bool isEnabled) {
    // savedOnce_ makes the first call always send, even when the switch equals the stored
    // lastStatus_.
    if (savedOnce_ && isEnabled == lastStatus_) return;
    analyticsManager_->sendLog(std::make_shared<VayloLogLocation>(isEnabled));
    savedOnce_ = true;
    lastStatus_ = isEnabled;
    userDefaults_->set(SAVED_ONCE, true);
    userDefaults_->set(STATUS, isEnabled);
    userDefaults_->synchronize();
}

void LogGeneratorLocationProviderEnabled::onAppInForeground() {
    check();
}

void LogGeneratorLocationProviderEnabled::onAppInBackground() {
    check();
}

bool LogGeneratorLocationProviderEnabled::checkIfLocationServiceIsEnabled() {
    const auto service = installedLocationService();
    return service && service->locationServicesEnabled();
}

void LogGeneratorLocationProviderEnabled::check() {
    const auto service = installedLocationService();
    // Unlike checkIfLocationServiceIsEnabled, a missing service records nothing rather than
    // recording the switch as off.
    if (!service) return;
    generateLogs(service->locationServicesEnabled());
}

} // namespace vaylo

/*
 * Turns location-authorisation callbacks into LOCATION_STATUS records. The constructor seeds the
 * remembered status from the store. Each callback goes through didChangeStatus, which reads the
 * manager's status and accuracy and sends only on a change. It then saves the new pair to both the
 * fields and the store and asks for an upload. The remembered pair is the only shared state, and
 * it is read and written on the dispatcher's thread.
 */
#include "VayloAnalytics/log/LogGeneratorLocationPermission.hpp"

#include "OrvaneCommon/DeviceUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "VayloAnalytics/log/StoredValues.hpp"
#include "VayloAnalytics/model/log/VayloLogLocation.hpp"
#include "platform/Platform.hpp"

#include <utility>

namespace vaylo {
namespace {
constexpr const char* kLogSource = "analytics/VayloAnalytics/log/LogGeneratorLocationPermission";
// The system from which the accuracy authorisation exists.
constexpr int kAccuracySystemMajor = 14;
} // namespace

LogGeneratorLocationPermission::LogGeneratorLocationPermission(std::shared_ptr<AnalyticsManager> analyticsManager,
                                                               std::shared_ptr<platform::KeyValueStore> userDefaults)
    : analyticsManager_(std::move(analyticsManager)),
      userDefaults_(std::move(userDefaults)),
      lastStatus_(StoredValues::boolean(*userDefaults_, STATUS_SAVED) ? StoredValues::integer(*userDefaults_, STATUS)
                                                                      : -1) {
    // Only a warning: the generator is still built, and callbacks from a manager without a service
    // are skipped in didChangeStatus.
    const auto services = platform::installedServices();
    if (!services || !services->location) {
        orvane::GlobalLogger::shared().warning(
            [] {
                return orvane::LogItems{
                    "LogGeneratorLocationPermission - no location service on this platform: no record"};
            },
            kLogSource, "init(analyticsManager:userDefaults:)", __LINE__);
    }
}

void LogGeneratorLocationPermission::locationManagerDidChangeAuthorization(orvane::LocationManager& manager,
                                                                           platform::AuthorizationStatus /*status*/) {
    didChangeStatus(manager);
}

void LogGeneratorLocationPermission::didChangeStatus(orvane::LocationManager& manager) {
    if (!manager.service()) return;
    const platform::AuthorizationStatus status = manager.authorizationStatus();
    // Before system 14 the accuracy stays 0, which matches the starting lastAccuracyStatus_, so
    // only the status decides. For example, with status 3 remembered on system 14, a callback with
    // status 3 and accuracy 0 sends nothing, while status 3 with accuracy 1 sends.
    const bool hasAccuracy = orvane::DeviceUtils::isSystemVersionAtLeast(kAccuracySystemMajor);
    const int accuracy = hasAccuracy ? static_cast<int>(manager.accuracyAuthorization()) : 0;
    const auto statusRaw = static_cast<std::int64_t>(status);
    // A seeded -1 never equals the cast status here, so the first callback with nothing stored
    // always sends.
    if (statusRaw == lastStatus_ && accuracy == lastAccuracyStatus_) return;
    if (hasAccuracy) {
        analyticsManager_->sendLog(std::make_shared<VayloLogLocation>(status, accuracy));
    } else {
        analyticsManager_->sendLog(std::make_shared<VayloLogLocation>(status));
    }
    // The state is saved only after the record is handed over, so a skipped callback leaves the
    // fields and the store unchanged; the upload request comes last, after synchronize.
    lastStatus_ = statusRaw;
    lastAccuracyStatus_ = accuracy;
    userDefaults_->set(STATUS, statusRaw);
    userDefaults_->set(ACCURACYSTATUS, static_cast<std::int64_t>(accuracy));
    userDefaults_->set(STATUS_SAVED, true);
    userDefaults_->synchronize();
    analyticsManager_->pushLogsNow();
}

} // namespace vaylo

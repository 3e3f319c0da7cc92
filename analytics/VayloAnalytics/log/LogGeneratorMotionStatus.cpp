/*
 * Turns the motion-activity authorisation into a MOTION_STATUS record at each move to the
 * foreground or the background. generateLog() skips systems before 11 and asks the installed
 * motion service through getStatus, which maps its raw value to text with statusText. The text
 * goes to generateLog(status), which compares it with the stored text and, on a change, sends the
 * record and stores the new text. lastStatus_ starts empty and mirrors the store. No upload is
 * asked.
 */
#include "VayloAnalytics/log/LogGeneratorMotionStatus.hpp"

#include "OrvaneCommon/DeviceUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "VayloAnalytics/log/StoredValues.hpp"
#include "VayloAnalytics/model/log/VayloLogMotionStatus.hpp"
#include "platform/MotionService.hpp"
#include "platform/Platform.hpp"

#include <utility>

namespace vaylo {
namespace {
constexpr const char* kLogSource = "analytics/VayloAnalytics/log/LogGeneratorMotionStatus";
// The system from which the motion authorisation can be asked.
constexpr int kMotionSystemMajor = 11;

std::shared_ptr<platform::MotionService> installedMotionService() {
    const auto services = platform::installedServices();
    return services ? services->motion : nullptr;
}

} // namespace

LogGeneratorMotionStatus::LogGeneratorMotionStatus(std::shared_ptr<AnalyticsManager> analyticsManager,
                                                   std::shared_ptr<platform::KeyValueStore> userDefaults)
    : userDefaults_(std::move(userDefaults)), analyticsManager_(std::move(analyticsManager)) {
    // Only a warning: getStatus then yields no text, so each check stops there.
    if (!installedMotionService()) {
        orvane::GlobalLogger::shared().warning(
            [] { return orvane::LogItems{"LogGeneratorMotionStatus - no motion service on this platform: no record"}; },
            kLogSource, "init(analyticsManager:userDefaults:)", __LINE__);
    }
}

void LogGeneratorMotionStatus::onAppInForeground() {
    generateLog();
}

void LogGeneratorMotionStatus::onAppInBackground() {
    generateLog();
}

std::optional<std::string> LogGeneratorMotionStatus::getStatus() {
    const auto service = installedMotionService();
    if (!service) return std::nullopt;
    return statusText(static_cast<int>(service->authorizationStatus()));
}

std::string LogGeneratorMotionStatus::statusText(int rawStatus) {
    // For example, raw 3 gives "authorized"; raw 0 and any unlisted value give "notDetermined".
    switch (rawStatus) {
    case 1: return "restricted";
    case 2: return "denied";
    case 3: return "authorized";
    default: return "notDetermined";
    }
}

void LogGeneratorMotionStatus::generateLog() {
    if (!orvane::DeviceUtils::isSystemVersionAtLeast(kMotionSystemMajor)) return;
    if (const auto status = getStatus()) generateLog(*status);
}

void LogGeneratorMotionStatus::generateLog(const std::string& status) {
    // Re-read at every check, so a text already in the store is honoured; with nothing stored, the
    // empty start text differs from every mapped text and the first check sends.
    if (auto stored = StoredValues::string(*userDefaults_, MOTION_STATUS)) lastStatus_ = std::move(*stored);
    if (status == lastStatus_) return;
    lastStatus_ = status;
    analyticsManager_->sendLog(std::make_shared<VayloLogMotionStatus>(status));
    userDefaults_->set(MOTION_STATUS, status);
    userDefaults_->synchronize();
}

} // namespace vaylo

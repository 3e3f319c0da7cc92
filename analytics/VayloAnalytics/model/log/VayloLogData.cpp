/*
 * Implements the common payload. The constructor stamps the device clock, enrich() fills the
 * device and application fields from the analytics info, server time, battery, reachability and
 * platform device, and encode() writes them in a fixed order. Device lookups go through
 * installedDevice(), so without installed platform services the phone id and radio technology are
 * absent. putNumber() writes whole-number doubles as integers, which keeps the -1 time_in_db
 * marker an integer.
 */
#include "VayloAnalytics/model/log/VayloLogData.hpp"

#include "OrvaneCommon/BatteryUtils.hpp"
#include "OrvaneCommon/DeviceUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "OrvaneCommon/RadioAccessTechnology.hpp"
#include "VayloConnection/AnalyticsInfo.hpp"
#include "VayloConnection/Reach.hpp"
#include "VayloConnection/Reachability.hpp"
#include "VayloConnection/ServerTimeProvider.hpp"
#include "platform/Device.hpp"
#include "platform/Platform.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

namespace vaylo {
namespace {

constexpr const char* kLogSource = "analytics/VayloAnalytics/model/log/VayloLogData";

// Answers null when no platform services are installed, so each caller checks the result before
// use.
std::shared_ptr<platform::Device> installedDevice() {
    const auto services = platform::installedServices();
    return services ? services->device : nullptr;
}

// Whole numbers that a double holds exactly are written as integers (-1.0 as
// -1), as the platform's encoder does; other values as doubles.
std::optional<orvane::JsonEncodingError> putNumber(nlohmann::ordered_json& json, const char* key, double value) {
    // Above 2^53 not every whole number is exact, so such values stay doubles; the limit also
    // keeps the int64 cast far from overflow. For example, -1.0 becomes -1, 2.5 stays 2.5, and
    // 1e20 goes to putDouble.
    constexpr double exactLimit = 9007199254740992.0; // 2^53
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) <= exactLimit) {
        json[key] = static_cast<std::int64_t>(value);
        return std::nullopt;
    }
    return orvane::JsonEncodable::putDouble(json, key, value);
}

} // namespace

VayloLogData::VayloLogData(LogSubType subtype, const orvane::TimeProvider& timeProvider) : subtype(subtype) {
    const double now = timeProvider.getTime();
    // A failed conversion leaves phone_date at its initial 0 and only logs; the record is still
    // built.
    if (const auto milliseconds = orvane::NumberUtils::secondsToMilliseconds(now)) {
        phone_date = *milliseconds;
    } else {
        orvane::GlobalLogger::shared().error(
            [&] {
                return orvane::LogItems{"VayloLogData init - error: the clock reading ",
                                        orvane::NumberUtils::doubleText(now),
                                        " has no value in milliseconds; phone_date is 0"};
            },
            kLogSource, "init(_:timeProvider:)", __LINE__);
    }
}

void VayloLogData::enrich(const AnalyticsInfo& analyticsInfo, const ServerTimeProvider& serverTimeProvider,
                          bool enableId, bool /*enableIdfa*/, const std::string& appState,
                          const std::optional<std::string>& vayloId) {
    application_name = analyticsInfo.applicationName();
    application_version = analyticsInfo.applicationVersion();
    lib_version = analyticsInfo.libraryVersion();
    // date is the server time, while phone_date keeps the device clock from construction. The two
    // can differ by clock skew and by the delay before enrichment.
    date = serverTimeProvider.getServerTime();
    if (enableId) {
        phone_id = getPhoneId();
        // Without a vayloId an earlier vaylo_id is kept rather than cleared; with enableId false,
        // neither id is touched.
        if (vayloId) vaylo_id = vayloId;
    }
    ua = analyticsInfo.userAgent();
    network_status = getNetworkStatus();
    app_state = appState;
    battery_level = orvane::BatteryUtils::getCurrentLevel();
    charging_status = orvane::BatteryUtils::getChargingStatus();
    // Below 12.0 airplane_status stays empty, and encode() then leaves its key out.
    if (orvane::DeviceUtils::isSystemVersionAtLeast(12, 0))
        airplane_status = orvane::DeviceUtils::isAirplaneModeActive();
}

std::optional<orvane::JsonEncodingError> VayloLogData::encode(nlohmann::ordered_json& json) const {
    json = nlohmann::ordered_json::object();
    json["subtype"] = toString(subtype);
    json["ua"] = orNull(ua);
    json["application_name"] = orNull(application_name);
    json["application_version"] = orNull(application_version);
    json["lib_version"] = orNull(lib_version);
    json["date"] = date;
    json["phone_date"] = phone_date;
    json["network_status"] = orNull(network_status);
    json["phone_id"] = orNull(phone_id);
    json["vaylo_id"] = orNull(vaylo_id);
    json["app_state"] = orNull(app_state);
    // time_in_db starts as -1, so null is written only when a caller has emptied it.
    if (time_in_db) {
        if (auto error = putNumber(json, "time_in_db", *time_in_db)) return error;
    } else {
        json["time_in_db"] = nullptr;
    }
    // Unlike the keys above, these three are left out rather than written as null when empty.
    if (battery_level) json["battery_level"] = *battery_level;
    if (charging_status) json["charging_status"] = *charging_status;
    if (airplane_status) json["airplane_status"] = *airplane_status;
    return std::nullopt;
}

std::optional<std::string> VayloLogData::getPhoneId() const {
    const auto device = installedDevice();
    if (!device) return std::nullopt;
    const auto identifier = device->identifierForVendor();
    if (!identifier) return std::nullopt;
    return identifier->uuidString();
}

int VayloLogData::getNetworkStatus() const {
    if (!Reachability::isConnectedToNetwork()) return 0;
    switch (Reach().currentStatus()) {
    case ReachStatus::notReachable:
    case ReachStatus::unknown: return -1;
    case ReachStatus::wifi: return 4;
    // Only a cellular path falls through to the radio-technology lookup.
    case ReachStatus::cellular: break;
    }
    const auto device = installedDevice();
    const auto name = device ? device->radioAccessTechnology() : std::nullopt;
    if (!name) return 0;
    const auto technology = orvane::radioAccessTechnologyFromRawValue(*name);
    if (!technology) return 0;
    // For example, an LTE technology whose ConnectivityType sits at position 4 gives 3.
    return orvane::position(orvane::connectivityType(*technology)) - 1;
}

std::vector<std::string> VayloLogData::getIpAdresses() const {
    return {};
}

} // namespace vaylo

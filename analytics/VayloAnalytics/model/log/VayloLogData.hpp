#pragma once

#include "OrvaneCommon/JsonEncodable.hpp"
#include "OrvaneCommon/TimeProvider.hpp"
#include "VayloAnalytics/model/log/LogSubType.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vaylo {

class AnalyticsInfo;
class ServerTimeProvider;

// The common payload of every analytics record: its kind and the device and
// application fields that every kind shares.
//
// A record is created (the device clock in phone_date, time_in_db -1, the
// rest empty), then enriched once by the analytics manager just before it is
// stored, then encoded. A payload class of a kind derives from this one, sets
// its own fields in its own constructors, and overrides encode() to run this
// one first and then add its keys to the same object, so the common keys
// always come first. No constructor here calls a virtual operation.
//
// JSON form, keys in this order: "subtype" (the kind's string), "ua",
// "application_name", "application_version", "lib_version", "date",
// "phone_date", "network_status", "phone_id", "vaylo_id", "app_state",
// "time_in_db" (each written, null when empty; time_in_db -1 is written as
// the integer -1, so the queue's age rewrite finds it), then
// "battery_level", "charging_status" and "airplane_status", each only when
// set. A non-finite time_in_db is an encoding error.
//
// Threads: built on the generator's thread, then handed over; only one
// thread uses a record at a time.
class VayloLogData : public orvane::JsonEncodable {
public:
    // Creates a payload of kind `subtype`: phone_date takes the clock's
    // reading in milliseconds (NumberUtils::secondsToMilliseconds); a reading
    // without such a value (not finite, out of range) gives 0 and an error
    // line.
    VayloLogData(LogSubType subtype, const orvane::TimeProvider& timeProvider);
    ~VayloLogData() override = default;

    // Fills the device and application fields, in this order: application
    // texts, date (the server time), phone_id and vaylo_id (only when
    // `enableId`; vaylo_id only when `vayloId` is given), ua, network_status,
    // app_state, battery_level and charging_status (BatteryUtils), and, on
    // systems 12.0 and later, airplane_status (DeviceUtils' flag).
    // `enableIdfa` has no effect on the record.
    virtual void enrich(const AnalyticsInfo& analyticsInfo, const ServerTimeProvider& serverTimeProvider, bool enableId,
                        bool enableIdfa, const std::string& appState, const std::optional<std::string>& vayloId);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    // The installed device's vendor identifier, upper-case and hyphenated;
    // none when it gives none.
    virtual std::optional<std::string> getPhoneId() const;
    // The network-status code: 0 not connected; -1 a path not reachable or
    // unknown; 4 Wi-Fi; on a mobile link, the position of the radio
    // technology's ConnectivityType minus 1 (2G 1, 3G 2, LTE 3), or 0 when
    // the technology is unknown or unlisted.
    virtual int getNetworkStatus() const;
    // Nothing relies on it; ours answers an empty list (the platform layer
    // offers no addresses).
    virtual std::vector<std::string> getIpAdresses() const;

    LogSubType subtype;
    std::optional<std::string> ua;
    std::optional<std::string> application_name;
    std::optional<std::string> application_version;
    std::optional<std::string> lib_version;
    std::int64_t date = 0;
    std::int64_t phone_date = 0;
    std::optional<int> network_status;
    std::optional<std::string> phone_id;
    std::optional<std::string> vaylo_id;
    std::optional<std::string> app_state;
    std::optional<double> time_in_db = -1.0;
    std::optional<int> battery_level;
    std::optional<int> charging_status;
    std::optional<bool> airplane_status;

protected:
    // How every payload writes an optional field: its value, or null when it
    // is empty. (Json is a parameter only so that this header needs no more
    // than the JSON library's declarations.)
    template <typename T, typename Json = nlohmann::ordered_json>
    static Json orNull(const std::optional<T>& value) {
        return value ? Json(*value) : Json(nullptr);
    }
};

} // namespace vaylo

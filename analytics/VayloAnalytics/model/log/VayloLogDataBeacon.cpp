/*
 * Builds and writes the BEACONS_AROUND payload. phone_date is stamped from the absolute clock, and
 * each kept beacon is encoded only when the record is encoded.
 */
#include "VayloAnalytics/model/log/VayloLogDataBeacon.hpp"

#include "OrvaneCommon/TimeProviderAbsolute.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace vaylo {

VayloLogDataBeacon::VayloLogDataBeacon(std::vector<std::shared_ptr<const orvane::PlaceBeacon>> beaconsAround)
    : VayloLogData(LogSubType::beaconsAround, orvane::TimeProviderAbsolute()),
      beaconsAround(std::move(beaconsAround)) {}

std::optional<orvane::JsonEncodingError> VayloLogDataBeacon::encode(nlohmann::ordered_json& json) const {
    if (auto error = VayloLogData::encode(json)) return error;
    // The constructor always sets the list, so null is written only if a caller resets it
    // afterwards.
    if (!beaconsAround) {
        json["beaconsAround"] = nullptr;
        return std::nullopt;
    }
    auto array = nlohmann::ordered_json::array();
    for (const auto& beacon : *beaconsAround) {
        nlohmann::ordered_json item; // null for a null beacon
        if (beacon) {
            // One beacon's error stops the whole payload, leaving json without the beaconsAround
            // key.
            if (auto error = beacon->encode(item)) return error;
        }
        array.push_back(std::move(item));
    }
    json["beaconsAround"] = std::move(array);
    return std::nullopt;
}

} // namespace vaylo

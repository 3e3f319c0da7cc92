#pragma once

#include "OrvaneCommon/PlaceBeacon.hpp"
#include "VayloAnalytics/model/log/VayloLogData.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace vaylo {

// The payload of a "BEACONS_AROUND" record: the beacons seen around the
// device. It keeps the caller's beacons, which are immutable, and writes them
// when the record is encoded.
//
// JSON form, after the common keys: "beaconsAround", an array of each beacon
// as PlaceBeacon writes itself, in list order (a null beacon as null); null
// when the list is none.
class VayloLogDataBeacon final : public VayloLogData {
public:
    explicit VayloLogDataBeacon(std::vector<std::shared_ptr<const orvane::PlaceBeacon>> beaconsAround);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    std::optional<std::vector<std::shared_ptr<const orvane::PlaceBeacon>>> beaconsAround;
};

} // namespace vaylo

#pragma once

#include "OrvaneCommon/Place.hpp"
#include "VayloAnalytics/model/log/VayloLogData.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vaylo {

// The payload of a "NETWORK_ERROR" record: a failed network request and the
// places it concerned.
//
// The places are written when the record is built, not kept: each place that
// has a JSON form (that is an orvane::JsonEncodable, as PlaceBeacon is) is
// encoded then, in list order, so a later change the host makes to its place
// objects does not reach the record. A place without a JSON form is left
// out; so is one whose encoding fails, with a warning line.
//
// JSON form, after the common keys, all always written: "source",
// "errorHttpCode" (errorCode), "errorDesc", "errorInfo", "requestTime",
// "places" (an array; [] when none is left). Fails on a non-finite
// requestTime.
class VayloLogDataNetworkError final : public VayloLogData {
public:
    VayloLogDataNetworkError(std::string source, std::int64_t errorCode, std::string errorDesc,
                             const std::vector<orvane::PlacePtr>& places, std::string errorInfo, double requestTime);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    const std::string source;
    const std::int64_t errorHttpCode;
    const std::string errorDesc;
    const std::string errorInfo;
    const double requestTime;
    // The places' JSON forms, taken at construction: an array.
    const nlohmann::ordered_json places;
};

} // namespace vaylo

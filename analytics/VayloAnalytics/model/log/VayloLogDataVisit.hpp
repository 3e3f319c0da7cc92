#pragma once

#include "OrvaneCommon/LocationWithContext.hpp"
#include "VayloAnalytics/model/log/VayloLogData.hpp"
#include "platform/Location.hpp"

#include <cstdint>
#include <memory>

namespace vaylo {

// The payload of a visit (kind VISIT): where the user stayed, from when to
// when.
//
// JSON form: the common keys, then "arrivalDate" and "departureDate"
// (milliseconds since 1970) and "location" (the visit's coordinate, stamped
// with the time the record was built).
class VayloLogDataVisit final : public VayloLogData {
public:
    // The payload of `visit`: each date in milliseconds, truncated toward zero
    // (NumberUtils::secondsToMilliseconds; the platform's 0 for an unknown
    // arrival or a visit still going on is converted like any date). A date
    // without such a value (not finite, out of the 64-bit range) refuses the
    // record: answers null, with an error line.
    static std::shared_ptr<VayloLogDataVisit> create(const platform::Visit& visit);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    const std::int64_t arrivalDate;
    const std::int64_t departureDate;
    const orvane::LocationWithContext location;

private:
    VayloLogDataVisit(std::int64_t arrivalDate, std::int64_t departureDate, orvane::LocationWithContext location);
};

} // namespace vaylo

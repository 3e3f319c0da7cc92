/*
 * Builds a notification filter record. create constructs the payload with kind UNKNOWN, replaces
 * that kind with the caller's, then fills the place fields through the inherited hook.
 */
#include "VayloAnalytics/model/log/VayloLogDataNotificationFilter.hpp"

#include "OrvaneCommon/TimeProviderAbsolute.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace vaylo {

VayloLogDataNotificationFilter::VayloLogDataNotificationFilter(std::string strategyName, bool whenCreating)
    : VayloLogDataPlaceInformation(LogSubType::unknown, orvane::TimeProviderAbsolute()),
      strategyName(std::move(strategyName)),
      strategyType(whenCreating ? "CREATE" : "DELETE") {}

std::shared_ptr<VayloLogDataNotificationFilter> VayloLogDataNotificationFilter::create(
    LogSubType subType, std::string strategyName, bool whenCreating,
    const std::shared_ptr<orvane::PlaceInformation>& placeInformation) {
    // Plain new rather than make_shared, since make_shared cannot reach the private constructor.
    std::shared_ptr<VayloLogDataNotificationFilter> payload(
        new VayloLogDataNotificationFilter(std::move(strategyName), whenCreating));
    // Set before the hook runs; generateVayloLogData touches only place fields, so the caller's
    // kind stays.
    payload->subtype = subType;
    if (placeInformation) payload->generateVayloLogData(placeInformation);
    return payload;
}

std::optional<orvane::JsonEncodingError> VayloLogDataNotificationFilter::encode(nlohmann::ordered_json& json) const {
    if (auto error = VayloLogDataPlaceInformation::encode(json)) return error;
    json["strategyName"] = strategyName;
    json["strategyType"] = strategyType;
    return std::nullopt;
}

} // namespace vaylo

#pragma once

#include "VayloAnalytics/model/log/VayloLogDataPlaceInformation.hpp"

#include <memory>
#include <string>

namespace vaylo {

// The payload of a notification filter's decision: the filter's name, whether
// it concerns the creation or the deletion of a notification and, when a
// content is given, the place fields of the place payload. Its kind is the
// caller's.
//
// JSON form: the place payload's keys (the common keys first), then
// "strategyName" and "strategyType" ("CREATE" or "DELETE").
class VayloLogDataNotificationFilter final : public VayloLogDataPlaceInformation {
public:
    // A payload of kind `subType`; the place fields from `placeInformation`
    // (generateVayloLogData) when one is given, empty otherwise. Never null.
    static std::shared_ptr<VayloLogDataNotificationFilter> create(
        LogSubType subType, std::string strategyName, bool whenCreating,
        const std::shared_ptr<orvane::PlaceInformation>& placeInformation);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    std::string strategyName;
    std::string strategyType;

private:
    VayloLogDataNotificationFilter(std::string strategyName, bool whenCreating);
};

} // namespace vaylo

#pragma once

#include "VayloAnalytics/model/log/VayloLogData.hpp"

#include <optional>
#include <string>

namespace vaylo {

// The payload of a motion status record: the motion-activity authorisation's
// text ("authorized", "denied", "restricted", "notDetermined"), unchanged.
// The kind is always "MOTION_STATUS".
//
// JSON form, after the common keys: "motionStatus"; null when none, which a
// built record never is.
class VayloLogDataMotionStatus final : public VayloLogData {
public:
    explicit VayloLogDataMotionStatus(std::string motionStatus);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    std::optional<std::string> motionStatus;
};

} // namespace vaylo

/*
 * Builds a MOTION_STATUS record stamped by the wall clock and encodes it: the common keys from
 * VayloLogData first, then the authorisation text.
 */
#include "VayloAnalytics/model/log/VayloLogDataMotionStatus.hpp"

#include "OrvaneCommon/TimeProviderAbsolute.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace vaylo {

VayloLogDataMotionStatus::VayloLogDataMotionStatus(std::string motionStatus)
    : VayloLogData(LogSubType::motionStatus, orvane::TimeProviderAbsolute()), motionStatus(std::move(motionStatus)) {}

std::optional<orvane::JsonEncodingError> VayloLogDataMotionStatus::encode(nlohmann::ordered_json& json) const {
    if (auto error = VayloLogData::encode(json)) return error;
    // The constructor always sets the text, so null comes only from a field reset afterwards; an
    // empty text is written as "".
    json["motionStatus"] = motionStatus ? nlohmann::ordered_json(*motionStatus) : nlohmann::ordered_json();
    return std::nullopt;
}

} // namespace vaylo

/*
 * Implements the record envelope. enrich() stamps the envelope time and forwards to the payload,
 * and encode() wraps the payload's own JSON under "data".
 */
#include "VayloAnalytics/model/log/VayloLog.hpp"

#include "VayloConnection/ServerTimeProvider.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace vaylo {

VayloLog::VayloLog(LogType t, std::shared_ptr<VayloLogData> data) : t(t), data(std::move(data)) {}

void VayloLog::enrich(const AnalyticsInfo& analyticsInfo, const ServerTimeProvider& serverTimeProvider, bool enableId,
                      bool enableIdfa, const std::string& appState, const std::optional<std::string>& vayloId) {
    d = serverTimeProvider.getServerTime();
    // A null payload is skipped here; encode() reports it instead.
    if (data) data->enrich(analyticsInfo, serverTimeProvider, enableId, enableIdfa, appState, vayloId);
}

std::optional<orvane::JsonEncodingError> VayloLog::encode(nlohmann::ordered_json& json) const {
    json = nlohmann::ordered_json::object();
    json["t"] = "app_mobile";
    json["d"] = d;
    // "t" and "d" are already in json when a missing payload is reported, so on this error the
    // object is left partial.
    if (!data) return orvane::JsonEncodingError{"the record has no payload"};
    nlohmann::ordered_json payload;
    if (auto error = data->encode(payload)) return error;
    json["data"] = std::move(payload);
    return std::nullopt;
}

} // namespace vaylo

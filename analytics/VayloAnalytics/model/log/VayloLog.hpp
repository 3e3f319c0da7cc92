#pragma once

#include "OrvaneCommon/JsonEncodable.hpp"
#include "VayloAnalytics/model/log/LogType.hpp"
#include "VayloAnalytics/model/log/VayloLogData.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vaylo {

// An analytics record: the envelope that owns one payload.
//
// JSON form: {"t": "app_mobile", "d": <d>, "data": <the payload as its own
// class writes it>}. "t" is always that text.
//
// A wrapper of one kind of event derives from this class, adds no field,
// and builds its payload in its own constructors before handing it here.
class VayloLog : public orvane::JsonEncodable {
public:
    // REQUIRES: `data` is not null.
    VayloLog(LogType t, std::shared_ptr<VayloLogData> data);
    ~VayloLog() override = default;

    // d takes the server time, then the payload is enriched with the same
    // arguments (which reads the server time a second time).
    virtual void enrich(const AnalyticsInfo& analyticsInfo, const ServerTimeProvider& serverTimeProvider, bool enableId,
                        bool enableIdfa, const std::string& appState, const std::optional<std::string>& vayloId);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    LogType t;
    // Server milliseconds since 1970 when enriched; 0 until then.
    std::int64_t d = 0;
    std::shared_ptr<VayloLogData> data;
};

} // namespace vaylo

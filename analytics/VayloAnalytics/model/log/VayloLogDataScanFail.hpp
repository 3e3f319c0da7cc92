#pragma once

#include "VayloAnalytics/model/log/VayloLogData.hpp"

#include <string>

namespace vaylo {

// The payload of a "SCAN_FAIL" record: the short URL whose scan failed.
//
// JSON form, after the common keys: "short_url", the caller's text unchanged.
class VayloLogDataScanFail final : public VayloLogData {
public:
    explicit VayloLogDataScanFail(std::string shortUrl);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    const std::string shortUrl;
};

} // namespace vaylo

/*
 * Builds a SCAN_FAIL record stamped by the wall clock and encodes the short URL after the common
 * keys; an empty URL is written as "", never null.
 */
#include "VayloAnalytics/model/log/VayloLogDataScanFail.hpp"

#include "OrvaneCommon/TimeProviderAbsolute.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace vaylo {

VayloLogDataScanFail::VayloLogDataScanFail(std::string shortUrl)
    : VayloLogData(LogSubType::scanFail, orvane::TimeProviderAbsolute()), shortUrl(std::move(shortUrl)) {}

std::optional<orvane::JsonEncodingError> VayloLogDataScanFail::encode(nlohmann::ordered_json& json) const {
    if (auto error = VayloLogData::encode(json)) return error;
    json["short_url"] = shortUrl;
    return std::nullopt;
}

} // namespace vaylo

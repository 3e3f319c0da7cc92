/*
 * Unwraps the server's settings document: decodeText parses the bytes without exceptions and hands
 * the result to decode, which checks for an object with an "analytics" member and passes that
 * member to VayloAnalyticsParameters::decode, wrapping the result on success.
 */
#include "VayloAnalytics/model/AnalyticsDataParameter.hpp"

#include <utility>

namespace vaylo {

AnalyticsDataParameter::AnalyticsDataParameter(std::shared_ptr<const VayloAnalyticsParameters> analytics)
    : analytics_(std::move(analytics)) {}

std::shared_ptr<AnalyticsDataParameter> AnalyticsDataParameter::decode(const nlohmann::json& object,
                                                                       std::string* error) {
    if (!object.is_object()) {
        if (error) *error = "the settings are not a JSON object";
        return nullptr;
    }
    const auto analytics = object.find("analytics");
    if (analytics == object.end()) {
        if (error) *error = "the settings have no member \"analytics\"";
        return nullptr;
    }
    // A failure here leaves `error` as that decoder wrote it; an "analytics" member that is JSON
    // null reaches it and fails as not an object.
    auto decoded = VayloAnalyticsParameters::decode(*analytics, error);
    if (!decoded) return nullptr;
    return std::make_shared<AnalyticsDataParameter>(std::move(decoded));
}

std::shared_ptr<AnalyticsDataParameter> AnalyticsDataParameter::decodeText(std::string_view bytes, std::string* error) {
    const auto json = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) {
        if (error) *error = "the settings are not JSON";
        return nullptr;
    }
    return decode(json, error);
}

} // namespace vaylo

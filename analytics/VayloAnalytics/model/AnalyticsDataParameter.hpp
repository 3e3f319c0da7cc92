#pragma once

#include "VayloAnalytics/model/VayloAnalyticsParameters.hpp"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace vaylo {

// The settings document as the server sends it: the analytics settings under
// its member "analytics"; other members are ignored.
class AnalyticsDataParameter {
public:
    explicit AnalyticsDataParameter(std::shared_ptr<const VayloAnalyticsParameters> analytics);

    // Reads an object whose required member "analytics" decodes
    // (VayloAnalyticsParameters::decode). Null, with `error` set when given,
    // otherwise.
    static std::shared_ptr<AnalyticsDataParameter> decode(const nlohmann::json& object, std::string* error = nullptr);
    // The same from the settings' bytes; text that is not JSON fails too.
    static std::shared_ptr<AnalyticsDataParameter> decodeText(std::string_view bytes, std::string* error = nullptr);

    const std::shared_ptr<const VayloAnalyticsParameters>& getAnalytics() const { return analytics_; }

private:
    std::shared_ptr<const VayloAnalyticsParameters> analytics_;
};

} // namespace vaylo

// Decodes the input as the analytics settings document. Any bytes give
// settings or an error's description, short however deep or long the refused
// value; settings that decode are encoded and decoded again, and must come
// back equal.

#include "VayloAnalytics/model/AnalyticsDataParameter.hpp"
#include "VayloAnalytics/model/VayloAnalyticsParameters.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// The longest description of a refusal: the member's path and what is wrong
// with it, and the value quoted bounded.
constexpr std::size_t kMostErrorBytes = 256;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto document =
        vaylo::AnalyticsDataParameter::decodeText(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!document) {
        if (error.empty() || error.size() > kMostErrorBytes) std::abort(); // a refusal always says why, briefly
        return 0;
    }
    const auto& settings = *document->getAnalytics();
    const auto encoded = settings.encode();
    if (!encoded) std::abort(); // decoded thresholds are finite
    const auto again = vaylo::VayloAnalyticsParameters::decode(nlohmann::json::parse(encoded->dump()), &error);
    if (!again || !(*again == settings)) std::abort();
    return 0;
}

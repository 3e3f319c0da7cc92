// Decodes the input, parsed as JSON, as one activity state; what decodes is
// encoded again.

#include "OrvaneProvider/context/model/motion/MotionProba.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = nlohmann::ordered_json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return 0;
    if (const auto proba = orvane::MotionProba::decode(json)) proba->encode();
    return 0;
}

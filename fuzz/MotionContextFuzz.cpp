// Decodes the input, parsed as JSON, as a motion context; what decodes is
// encoded again. A context reads the platform's clock when it is made, so a
// simulated world is installed first.

#include "OrvaneProvider/context/model/motion/MotionContext.hpp"
#include "platform/sim/World.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static platform::sim::World world;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = nlohmann::ordered_json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return 0;
    if (const auto context = orvane::MotionContext::decode(json)) context->encode();
    return 0;
}

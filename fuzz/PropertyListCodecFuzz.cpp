// Decodes the input as a property list; a decoded tree is encoded as a binary
// property list and decoded again, and both trees must be equal (a NaN real
// is unequal to itself, so a tree holding one is not compared).

#include "platform/PropertyListCodec.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

namespace {

bool holdsNaN(const platform::PropertyList& list) {
    if (const auto* real = std::get_if<double>(&list.value)) return std::isnan(*real);
    if (const auto* array = std::get_if<platform::PropertyList::Array>(&list.value)) {
        for (const auto& item : *array) {
            if (holdsNaN(item)) return true;
        }
    }
    if (const auto* dictionary = std::get_if<platform::PropertyList::Dictionary>(&list.value)) {
        for (const auto& [key, item] : *dictionary) {
            if (holdsNaN(item)) return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto first = platform::PropertyListCodec::decode(input);
    if (!first) return 0;
    const auto binary = platform::PropertyListCodec::encodeBinary(*first);
    if (!binary) return 0;
    const auto second = platform::PropertyListCodec::decode(*binary);
    if (second && *second != *first && !holdsNaN(*first)) __builtin_trap();
    return 0;
}

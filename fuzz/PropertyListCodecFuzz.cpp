// Decodes the input as a property list; a decoded tree holds only what the kit
// can write, so it must encode as a binary property list and decode again to
// an equal tree (a NaN real or date is unequal to itself, so a tree holding
// one is not compared). Its XML form, when libplist gives one, must decode.

#include "platform/PropertyListCodec.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

namespace {

bool holdsNaN(const platform::PropertyList& list) {
    if (const auto* real = std::get_if<double>(&list.value)) return std::isnan(*real);
    if (const auto* date = std::get_if<platform::PropertyList::Date>(&list.value)) {
        return std::isnan(date->secondsSince2001);
    }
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
    if (!binary) __builtin_trap();
    const auto second = platform::PropertyListCodec::decode(*binary);
    if (!second) __builtin_trap();
    if (*second != *first && !holdsNaN(*first)) __builtin_trap();
    if (const auto xml = platform::PropertyListCodec::encodeXml(*first)) {
        if (!platform::PropertyListCodec::decode(*xml)) __builtin_trap();
    }
    return 0;
}

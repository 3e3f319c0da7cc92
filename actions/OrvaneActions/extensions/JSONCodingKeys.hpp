#pragma once

#include <optional>
#include <string>
#include <utility>

namespace orvane {

// The key of a JSON member whose name is free. Built from a text it keeps the
// text and has no integer; built from an integer it keeps the integer and its
// decimal text.
struct JSONCodingKeys {
    explicit JSONCodingKeys(std::string stringValue) : stringValue(std::move(stringValue)) {}
    explicit JSONCodingKeys(int intValue) : stringValue(std::to_string(intValue)), intValue(intValue) {}

    std::string stringValue;
    std::optional<int> intValue;
};

} // namespace orvane

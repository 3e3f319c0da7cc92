#pragma once

#include "VayloConnection/Technologies.hpp"

#include <string>
#include <utility>

namespace vaylo {

// How a content's place is detected: the technology and the back end's hash
// of the detecting device's identity. Immutable.
class Technology {
public:
    Technology(std::string hashString, Technologies type) : hashString(std::move(hashString)), type(type) {}

    const std::string hashString;
    const Technologies type;
};

} // namespace vaylo

#pragma once

#include <string>
#include <utility>

namespace vaylo {

// The point of interest a content belongs to. Immutable.
class Poi {
public:
    explicit Poi(std::string id) : id(std::move(id)) {}

    const std::string id;
};

} // namespace vaylo

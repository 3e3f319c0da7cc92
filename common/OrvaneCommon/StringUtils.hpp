#pragma once

#include <string_view>

namespace orvane {

// Text helpers shared by the kit's libraries.
class StringUtils {
public:
    // True for a text of zero length only: blanks are text.
    static constexpr bool isEmpty(std::string_view string) { return string.empty(); }
};

} // namespace orvane

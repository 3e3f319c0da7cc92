/*
 * Writes a count, a space and a noun; the one-word overload makes the plural by adding "s".
 */
#include "host/Wording.hpp"

namespace host {

std::string Wording::counted(std::int64_t count, std::string_view one) {
    return counted(count, one, std::string(one) + "s");
}

std::string Wording::counted(std::int64_t count, std::string_view one, std::string_view many) {
    std::string text = std::to_string(count);
    text += ' ';
    // Only exactly 1 takes the singular: 0 and -1 take the plural.
    text += count == 1 ? one : many;
    return text;
}

} // namespace host

/*
 * Each text is wrapped in double quotes, with a comma between texts. Only '"' and '\' get a
 * backslash; every other byte is copied unchanged.
 */
#include "OrvaneActions/extensions/ListDescription.hpp"

namespace orvane {

std::string listDescription(const std::vector<std::string>& texts) {
    std::string text = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) text += ", ";
        text += '"';
        for (const char c : texts[i]) {
            if (c == '"' || c == '\\') text += '\\';
            text += c;
        }
        text += '"';
    }
    return text + "]";
}

} // namespace orvane

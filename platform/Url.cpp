/*
 * Recognises an absolute URI by its scheme. uriScheme does all the checking, and isAbsoluteUri
 * only asks whether its answer is non-empty.
 */
#include "platform/Url.hpp"

namespace platform {
namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSchemeCharacter(char c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool isBlankOrControl(char c) {
    // The unsigned cast keeps bytes above 0x7F, which are negative as a signed char, from counting
    // as controls.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

} // namespace

std::string_view uriScheme(std::string_view text) {
    const auto colon = text.find(':');
    // The first character must be a letter, so ":x", "1a:b" and any text starting with "-" have no
    // scheme.
    if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(text[0])) return {};
    for (std::size_t i = 1; i < colon; ++i) {
        if (!isSchemeCharacter(text[i])) return {};
    }
    // The whole text is scanned, past the colon too, so "a:b c" answers empty.
    for (char c : text) {
        if (isBlankOrControl(c)) return {};
    }
    return text.substr(0, colon);
}

bool isAbsoluteUri(std::string_view text) {
    return !uriScheme(text).empty();
}

} // namespace platform

/*
 * Shortens text with the kit's UTF-8-aware cut, and replaces control bytes and DEL with '?' for
 * display on a terminal.
 */
#include "host/ErrorText.hpp"

#include "OrvaneCommon/InputText.hpp"

namespace host {

std::string ErrorText::shortened(std::string_view text, std::size_t maxBytes) {
    return orvane::InputText::cut(text, maxBytes);
}

std::string ErrorText::printable(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return text;
}

} // namespace host

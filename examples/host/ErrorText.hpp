#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// How error messages show text taken from a scenario file (member names,
// values, the token the JSON parser stopped at): short, and harmless to a
// terminal. Stateless; thread-safe.
class ErrorText {
public:
    // Such texts are shown up to this many bytes, then "...".
    static constexpr std::size_t kMaxShownBytes = 32;

    // `text` itself when it has at most `maxBytes` bytes; otherwise its first
    // `maxBytes` bytes (fewer, so as not to split a UTF-8 character) and "..."
    // (orvane::InputText::cut(), as the kit quotes outside input).
    static std::string shortened(std::string_view text, std::size_t maxBytes = kMaxShownBytes);

    // `text` with control characters (and DEL) replaced by '?', so that an
    // escape sequence from a file cannot act on the terminal.
    static std::string printable(std::string text);
};

} // namespace host

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Whether `text` is well-formed UTF-8: no stray or missing continuation
// bytes, no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

// `text` with each byte that starts no well-formed UTF-8 sequence (see
// isValidUtf8) replaced by U+FFFD; a valid text comes back unchanged.
std::string withInvalidUtf8Replaced(std::string_view text);

// Whether the kit's stores and files can hold `text` unchanged: valid UTF-8
// holding no NUL character. Property lists, the key-value store and the
// platform's own stores hold such texts only.
bool isStorableText(std::string_view text);

// `text` made safe to show in one log line: bytes that are not printable
// ASCII or part of valid UTF-8 are written as \xNN (a NUL as \0), and a text
// longer than `maxBytes` is cut there and ends with "...".
std::string printableText(std::string_view text, std::size_t maxBytes = 64);

} // namespace platform

/*
 * UTF-8 checking and repair, all built on sequenceLength, which accepts only well-formed
 * sequences. The validity test, the replacing copy, the storable-text test and the escaped log
 * form each walk a text through it one sequence at a time.
 */
#include "platform/Text.hpp"

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t sequenceLength(std::string_view text) {
    // REQUIRES: text is not empty; every caller passes a remainder that still holds bytes.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80; // the range of the second byte
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // no overlong form
        if (lead == 0xED) high = 0x9F; // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;  // no overlong form
        if (lead == 0xF4) high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // A lead byte with too few bytes after it, such as a lone "\xC3" at the end, gives 0.
    if (text.size() < length) return 0;
    // The narrowed ranges reject E0 80 80 (0x80 is below 0xA0, an overlong form) and ED A0 80
    // (0xA0 is above 0x9F, a surrogate).
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

} // namespace

bool isValidUtf8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = sequenceLength(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string withInvalidUtf8Replaced(std::string_view text) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD
    std::string mended;
    // Each invalid byte grows the text by 2 bytes, so this leaves room for one such byte; more of
    // them can still grow the string.
    mended.reserve(text.size() + 2 * kReplacement.size());
    while (!text.empty()) {
        const std::size_t length = sequenceLength(text);
        // Each byte that starts no well-formed sequence becomes one U+FFFD, and decoding resumes
        // at the next byte: "\xC3A" becomes U+FFFD followed by "A".
        if (length == 0) {
            mended += kReplacement;
            text.remove_prefix(1);
        } else {
            mended.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return mended;
}

bool isStorableText(std::string_view text) {
    // NUL is checked separately because sequenceLength accepts byte 0 as a one-byte sequence.
    return text.find('\0') == std::string_view::npos && isValidUtf8(text);
}

std::string printableText(std::string_view text, std::size_t maxBytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(std::min(text.size(), maxBytes) + 3);
    std::size_t taken = 0;
    // The limit is checked before each piece, so the result can pass maxBytes by the last piece,
    // up to four bytes, before "..." is added.
    while (taken < text.size() && shown.size() < maxBytes) {
        const std::size_t length = sequenceLength(text.substr(taken));
        const auto byte = static_cast<std::uint8_t>(text[taken]);
        if (length > 1) {
            shown.append(text.substr(taken, length));
            taken += length;
            continue;
        }
        if (byte == 0) {
            shown += "\\0";
        } else if (byte == '\\') {
            shown += "\\\\";
        } else if (length == 1 && byte >= 0x20 && byte < 0x7F) {
            shown += static_cast<char>(byte);
        } else {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
        }
        ++taken;
    }
    if (taken < text.size()) shown += "...";
    return shown;
}

} // namespace platform

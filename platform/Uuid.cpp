/*
 * Converts a Uuid between its 16 bytes and the hyphenated 36-character text, and hashes its bytes
 * for std::hash. parse accepts hex digits in either case, while appendTo always writes upper case,
 * so a parsed lower-case text comes back in upper case.
 */
#include "platform/Uuid.hpp"

namespace platform {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isHyphenPosition(std::size_t index) {
    return index == 8 || index == 13 || index == 18 || index == 23;
}

} // namespace

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // With the length fixed at 36 and four hyphens placed, exactly 32 digits remain to fill all 16
    // bytes.
    if (text.size() != 36) return std::nullopt;
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        const int value = hexValue(text[i]);
        if (value < 0) return std::nullopt;
        // An even nibble sets the high four bits and clears the rest, and the odd nibble ORs in
        // the low four: "A5" gives 0xA0, then 0xA5.
        auto& byte = bytes[nibble / 2];
        byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? value << 4 : byte | value);
        ++nibble;
    }
    return Uuid(bytes);
}

std::string Uuid::uuidString() const {
    std::string text;
    text.reserve(36);
    appendTo(text);
    return text;
}

void Uuid::appendTo(std::string& text) const {
    static constexpr char digits[] = "0123456789ABCDEF";
    char out[36];
    std::size_t at = 0;
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Hyphens go before bytes 4, 6, 8 and 10, giving the 8-4-4-4-12 digit groups: 32 digits
        // and 4 hyphens fill `out` exactly.
        if (i == 4 || i == 6 || i == 8 || i == 10) out[at++] = '-';
        out[at++] = digits[bytes_[i] >> 4];
        out[at++] = digits[bytes_[i] & 0x0F];
    }
    text.append(out, sizeof(out));
}

} // namespace platform

std::size_t std::hash<platform::Uuid>::operator()(const platform::Uuid& uuid) const noexcept {
    // FNV-1a over the 16 bytes.
    std::uint64_t h = 1469598103934665603ull;
    for (auto byte : uuid.bytes()) {
        h ^= byte;
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
}

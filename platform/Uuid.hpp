#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A 128-bit universally unique identifier (a beacon's proximity UUID).
// A plain value: copyable, comparable, hashable. Thread-safe as any value.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil UUID (all zero bits).
    Uuid() = default;
    explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // Parses the hyphenated form "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" of
    // hexadecimal digits in either case. Anything else (other lengths, missing
    // or misplaced hyphens, blanks, braces, non-hex digits) answers none.
    static std::optional<Uuid> parse(std::string_view text);

    // The canonical text: upper-case hexadecimal, hyphenated, 36 characters.
    std::string uuidString() const;
    // Appends uuidString()'s 36 characters to `text`.
    void appendTo(std::string& text) const;

    const Bytes& bytes() const { return bytes_; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes bytes_{};
};

} // namespace platform

template <>
struct std::hash<platform::Uuid> {
    std::size_t operator()(const platform::Uuid& uuid) const noexcept;
};

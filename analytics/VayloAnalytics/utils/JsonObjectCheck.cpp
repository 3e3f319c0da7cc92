#include "VayloAnalytics/utils/JsonObjectCheck.hpp"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>
#include <vector>

namespace vaylo {
namespace {

// Bytes that end a run of plain string characters: the quote, the
// backslash, control characters and every byte of a multi-byte sequence.
constexpr std::array<bool, 256> stringStops() {
    std::array<bool, 256> stops{};
    for (int c = 0; c < 0x20; ++c) stops[c] = true;
    for (int c = 0x80; c < 0x100; ++c) stops[c] = true;
    stops['"'] = true;
    stops['\\'] = true;
    return stops;
}
constexpr auto kStringStops = stringStops();

class Reader {
public:
    explicit Reader(std::string_view text)
        : p_(reinterpret_cast<const unsigned char*>(text.data())), end_(p_ + text.size()) {}

    bool document() {
        skipSpace();
        if (p_ == end_ || *p_ != '{') return false;
        if (!value()) return false;
        skipSpace();
        return p_ == end_;
    }

private:
    // One value and everything nested in it, without recursion: `open_`
    // holds the containers entered ('{' or '[').
    bool value() {
        for (;;) {
            skipSpace();
            if (p_ == end_) return false;
            const unsigned char c = *p_;
            if (c == '{' || c == '[') {
                ++p_;
                open_.push_back(c);
                skipSpace();
                if (p_ == end_) return false;
                if (*p_ == (c == '{' ? '}' : ']')) {
                    ++p_;
                    open_.pop_back();
                } else {
                    if (c == '{' && !member()) return false;
                    continue; // the first value of the container
                }
            } else if (c == '"') {
                if (!string()) return false;
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                if (!number()) return false;
            } else if (!literal()) {
                return false;
            }
            // A value ended: close containers or go to the next value.
            for (;;) {
                if (open_.empty()) return true;
                skipSpace();
                if (p_ == end_) return false;
                const unsigned char closer = open_.back() == '{' ? '}' : ']';
                if (*p_ == ',') {
                    ++p_;
                    if (open_.back() == '{' && !member()) return false;
                    break;
                }
                if (*p_ != closer) return false;
                ++p_;
                open_.pop_back();
            }
        }
    }

    // A member's name and its colon; its value follows.
    bool member() {
        skipSpace();
        if (p_ == end_ || *p_ != '"' || !string()) return false;
        skipSpace();
        if (p_ == end_ || *p_ != ':') return false;
        ++p_;
        return true;
    }

    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool literal() {
        for (std::string_view word : {std::string_view("true"), std::string_view("false"), std::string_view("null")}) {
            if (static_cast<std::size_t>(end_ - p_) >= word.size() &&
                std::string_view(reinterpret_cast<const char*>(p_), word.size()) == word) {
                p_ += word.size();
                return true;
            }
        }
        return false;
    }

    bool digits() {
        const auto* start = p_;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        return p_ != start;
    }

    bool number() {
        const auto* const start = p_;
        if (*p_ == '-') ++p_;
        if (p_ == end_) return false;
        const auto* const integer = p_;
        if (*p_ == '0') {
            ++p_;
        } else if (!digits()) {
            return false;
        }
        const auto integerDigits = p_ - integer;
        const unsigned char* fraction = p_;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            fraction = p_;
            if (!digits()) return false;
        }
        const auto* const fractionEnd = p_;
        std::int64_t exponent = 0;
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            const bool negative = p_ != end_ && *p_ == '-';
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            const auto* const exponentDigits = p_;
            if (!digits()) return false;
            exponent = saturatedExponent(exponentDigits, p_, negative);
        } else if (integerDigits < kMaxDoubleExponent + 1) {
            return true; // below 10^308: the usual number, decided at once
        }
        return fitsDouble(start, integer, integerDigits, fraction, fractionEnd, exponent);
    }

    // The decimal exponent of DBL_MAX (1.79...e308).
    static constexpr std::int64_t kMaxDoubleExponent = std::numeric_limits<double>::max_exponent10;

    // The exponent's digits as a number, held below 10^10: far past any
    // double either way, and no overflow however many digits come.
    static std::int64_t saturatedExponent(const unsigned char* from, const unsigned char* to, bool negative) {
        std::int64_t value = 0;
        for (; from != to && value < 1'000'000'000; ++from) value = value * 10 + (*from - '0');
        return negative ? -value : value;
    }

    // Whether the number read from `start` to p_ is a finite double: the
    // JSON reader refuses a number that overflows to infinity (one that
    // underflows reads as zero or a subnormal, which it takes). Decided by
    // the decimal exponent of the first significant digit; only at 10^308
    // does the number itself have to be converted.
    bool fitsDouble(const unsigned char* start, const unsigned char* integer, std::ptrdiff_t integerDigits,
                    const unsigned char* fraction, const unsigned char* fractionEnd, std::int64_t exponent) const {
        std::int64_t lead;
        if (*integer != '0') {
            lead = integerDigits - 1;
        } else {
            const auto* first = fraction;
            while (first != fractionEnd && *first == '0') ++first;
            if (first == fractionEnd) return true; // zero, whatever its exponent
            lead = -(first - fraction) - 1;
        }
        const std::int64_t magnitude = lead + exponent;
        if (magnitude != kMaxDoubleExponent) return magnitude < kMaxDoubleExponent;
        double value;
        const auto result =
            std::from_chars(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(p_), value);
        return result.ec == std::errc();
    }

    // Four hexadecimal digits, as a code unit; -1 when they are not.
    long hex4() {
        if (end_ - p_ < 4) return -1;
        long unit = 0;
        for (int i = 0; i < 4; ++i) {
            const unsigned char c = *p_++;
            unit <<= 4;
            if (c >= '0' && c <= '9') {
                unit |= c - '0';
            } else if (c >= 'a' && c <= 'f') {
                unit |= c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                unit |= c - 'A' + 10;
            } else {
                return -1;
            }
        }
        return unit;
    }

    bool escape() {
        if (p_ == end_) return false;
        switch (*p_++) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': return true;
        case 'u': {
            const long unit = hex4();
            if (unit < 0) return false;
            if (unit >= 0xDC00 && unit <= 0xDFFF) return false; // a low surrogate alone
            if (unit < 0xD800 || unit > 0xDBFF) return true;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            const long low = hex4();
            return low >= 0xDC00 && low <= 0xDFFF;
        }
        default: return false;
        }
    }

    // One multi-byte UTF-8 sequence (RFC 3629), its first byte at p_.
    bool utf8() {
        const unsigned char lead = *p_;
        int more;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            if (lead == 0xE0) low = 0xA0;  // no overlong form
            if (lead == 0xED) high = 0x9F; // no surrogate
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            if (lead == 0xF0) low = 0x90;  // no overlong form
            if (lead == 0xF4) high = 0x8F; // nothing past U+10FFFF
        } else {
            return false;
        }
        if (end_ - p_ <= more) return false;
        ++p_;
        for (int i = 0; i < more; ++i, ++p_) {
            const unsigned char c = *p_;
            if (c < low || c > high) return false;
            low = 0x80;
            high = 0xBF;
        }
        return true;
    }

    // Skips plain string characters eight at a time while no byte of the
    // eight ends a run (see kStringStops).
    void skipPlainWords() {
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t highs = 0x8080808080808080ULL;
        while (end_ - p_ >= 8) {
            std::uint64_t v;
            std::memcpy(&v, p_, 8);
            const std::uint64_t control = (v - ones * 0x20) & ~v;
            const std::uint64_t quote = v ^ (ones * '"');
            const std::uint64_t backslash = v ^ (ones * '\\');
            const std::uint64_t stops = control | ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | v;
            if (stops & highs) return;
            p_ += 8;
        }
    }

    bool string() {
        ++p_; // the opening quote
        for (;;) {
            skipPlainWords();
            while (p_ != end_ && !kStringStops[*p_]) ++p_;
            if (p_ == end_) return false;
            const unsigned char c = *p_;
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c == '\\') {
                ++p_;
                if (!escape()) return false;
            } else if (c < 0x20 || !utf8()) {
                return false;
            }
        }
    }

    // The containers entered, innermost last: inline up to 32 deep, on the
    // heap beyond.
    class Stack {
    public:
        void push_back(unsigned char c) {
            if (size_ < inline_.size()) {
                inline_[size_] = c;
            } else {
                more_.push_back(c);
            }
            ++size_;
        }
        void pop_back() {
            --size_;
            if (size_ >= inline_.size()) more_.pop_back();
        }
        unsigned char back() const { return size_ > inline_.size() ? more_.back() : inline_[size_ - 1]; }
        bool empty() const { return size_ == 0; }

    private:
        std::array<unsigned char, 32> inline_{};
        std::vector<unsigned char> more_;
        std::size_t size_ = 0;
    };

    const unsigned char* p_;
    const unsigned char* const end_;
    Stack open_;
};

} // namespace

bool JsonObjectCheck::isOneObject(std::string_view text) {
    return Reader(text).document();
}

} // namespace vaylo

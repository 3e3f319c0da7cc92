// Reads the input as the "Date" header of an upload reply, as the server time
// does: a time or a refusal, never a crash. A time written back as an
// IMF-fixdate (C locale names, UTC) must give the input again: the reader
// takes that one form, exactly.

#include "VayloConnection/ServerTimeProvider.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The IMF-fixdate of `seconds` since 1970; empty when it has none.
std::string fixdate(std::time_t seconds) {
    std::tm t{};
    if (!::gmtime_r(&seconds, &t) || t.tm_year + 1900 > 9999) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[t.tm_wday], t.tm_mday,
                  kMonths[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto seconds = vaylo::ServerTimeProvider::parseHttpDate(text);
    if (!seconds) return 0;
    if (!std::isfinite(*seconds) || *seconds != std::floor(*seconds)) std::abort();
    if (fixdate(static_cast<std::time_t>(*seconds)) != text) std::abort();
    return 0;
}

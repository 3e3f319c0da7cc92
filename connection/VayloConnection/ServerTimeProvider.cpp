/*
 * Gives the server's clock as the device clock plus an offset in seconds. The constructor reads
 * the offset from the key-value store, and update replaces it. update parses a reply's Date header
 * with parseHttpDate and subtracts the device time. It keeps the difference only within the
 * ten-year limit, writing it to both the atomic and the store. getServerTime adds the current
 * offset to the device clock and turns the sum into milliseconds. Every reader loads the atomic,
 * so a concurrent update is seen whole or not at all.
 */
#include "VayloConnection/ServerTimeProvider.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/InputText.hpp"
#include "OrvaneCommon/NumberUtils.hpp"

#include <cctype>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>
#include <utility>

namespace vaylo {
namespace {

constexpr const char* kLogSource = "connection/VayloConnection/ServerTimeProvider";

// "Sun, 06 Nov 1994 08:49:37 GMT"
constexpr std::size_t kHttpDateLength = 29;

// NaN and the infinities fail isfinite before the comparison, and an offset of exactly the limit
// is accepted.
bool withinLimit(double offset) {
    return std::isfinite(offset) && std::fabs(offset) <= ServerTimeProvider::maximumOffsetSeconds;
}

} // namespace

ServerTimeProvider::ServerTimeProvider(std::shared_ptr<const orvane::TimeProvider> clock,
                                       std::shared_ptr<platform::KeyValueStore> store)
    : clock_(std::move(clock)), store_(std::move(store)) {
    // A kept value that is not a double, or that is beyond the limit, leaves the offset at 0.
    if (const auto kept = store_->get(keyOffset)) {
        if (const double* seconds = std::get_if<double>(&*kept); seconds && withinLimit(*seconds)) {
            offset_.store(*seconds, std::memory_order_release);
        }
    }
}

std::int64_t ServerTimeProvider::getServerTime() const {
    const double seconds = clock_->getTime() + offset();
    // Example: a device time of 1000.5 s plus an offset of 2 s gives 1002.5 s, which is 1002500
    // ms.
    if (const auto milliseconds = orvane::NumberUtils::secondsToMilliseconds(seconds)) return *milliseconds;
    orvane::GlobalLogger::shared().error(
        [&] {
            return orvane::LogItems{"ServerTimeProvider getServerTime - error: the time ",
                                    orvane::NumberUtils::doubleText(seconds), " has no value in milliseconds"};
        },
        kLogSource, "getServerTime()", __LINE__);
    return 0;
}

void ServerTimeProvider::update(std::string_view referenceDate) {
    const auto date = parseHttpDate(referenceDate);
    if (!date) {
        orvane::GlobalLogger::shared().warning(
            [&] {
                return orvane::LogItems{"ServerTimeProvider update - refused reference date ",
                                        orvane::InputText::quote(referenceDate), ": not an HTTP date"};
            },
            kLogSource, "update(referenceDate:)", __LINE__);
        return;
    }
    // Example: a date of 1000 s, read against a device clock of 1060 s, gives -60; the server is a
    // minute behind.
    const double offset = *date - clock_->getTime();
    if (!withinLimit(offset)) {
        orvane::GlobalLogger::shared().warning(
            [&] {
                return orvane::LogItems{"ServerTimeProvider update - refused reference date ",
                                        orvane::InputText::quote(referenceDate), ": it is ",
                                        orvane::NumberUtils::doubleText(offset),
                                        " seconds from the device clock, beyond ten years"};
            },
            kLogSource, "update(referenceDate:)", __LINE__);
        return;
    }
    // The in-memory offset serves this process, and the stored copy is read back only by the next
    // constructor.
    offset_.store(offset, std::memory_order_release);
    store_->set(keyOffset, offset);
}

std::optional<double> ServerTimeProvider::parseHttpDate(std::string_view text) {
    // Only the 29-character fixed form can pass, so a two-digit year or an extra blank is refused
    // here.
    if (text.size() != kHttpDateLength) return std::nullopt;
    // The fixed form: two-digit fields, a four-digit year, single blanks.
    constexpr std::string_view shape = "aaa, 00 aaa 0000 00:00:00 GMT";
    // Digits must stand where the shape has '0' and letters where it has 'a'; every other
    // character must match exactly.
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool fits = shape[i] == '0'   ? std::isdigit(c) != 0
                          : shape[i] == 'a' ? std::isalpha(c) != 0
                                            : c == shape[i];
        if (!fits) return std::nullopt;
    }
    std::tm parsed{};
    std::istringstream in{std::string(text)};
    // With the classic locale, %a and %b read the English names whatever the process locale is.
    in.imbue(std::locale::classic());
    in >> std::get_time(&parsed, "%a, %d %b %Y %H:%M:%S GMT");
    // Any character left unread after the pattern refuses the text.
    if (in.fail() || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
    // The names are case-sensitive in this form, but the stream reads them in
    // any case: they must be written exactly as the C locale writes them.
    static constexpr std::string_view days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The ranges guard the array indexes before the exact spellings at offsets 0 (day) and 8
    // (month) are compared.
    if (parsed.tm_wday < 0 || parsed.tm_wday > 6 || parsed.tm_mon < 0 || parsed.tm_mon > 11 ||
        text.substr(0, 3) != days[parsed.tm_wday] || text.substr(8, 3) != months[parsed.tm_mon]) {
        return std::nullopt;
    }
    const int weekday = parsed.tm_wday;
    std::tm normalised = parsed;
    // timegm reads the fields as UTC, ignores tm_wday, and writes the normalised fields back,
    // tm_wday included, for the checks below.
    const std::time_t seconds = ::timegm(&normalised);
    // -1 is also the true answer for 31 December 1969 23:59:59, so that date is let through; the
    // comparison below still checks its fields.
    if (seconds == static_cast<std::time_t>(-1) && !(parsed.tm_year == 69 && parsed.tm_mday == 31)) {
        return std::nullopt;
    }
    // timegm moves an impossible date (31 February, second 60) to a real one:
    // only a date that exists as written is a date.
    if (normalised.tm_mday != parsed.tm_mday || normalised.tm_mon != parsed.tm_mon ||
        normalised.tm_year != parsed.tm_year || normalised.tm_hour != parsed.tm_hour ||
        normalised.tm_min != parsed.tm_min || normalised.tm_sec != parsed.tm_sec || normalised.tm_wday != weekday) {
        // Example: "Mon, 06 Nov 1994 08:49:37 GMT" fits the shape and the names, but timegm gives
        // Sunday as its week day, so it ends here.
        return std::nullopt;
    }
    // Whole seconds, since the form has no fraction.
    return static_cast<double>(seconds);
}

} // namespace vaylo

#pragma once

#include "OrvaneCommon/TimeProvider.hpp"
#include "platform/KeyValueStore.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace vaylo {

// The server's time: the device clock plus an offset learnt from the server's
// replies and kept in the key-value store (keyOffset, seconds as a double),
// so that it holds across launches.
//
// The reference date of a reply is the text of its HTTP "Date" header in the
// IMF-fixdate form, "Sun, 06 Nov 1994 08:49:37 GMT" (our choice of format).
// A text in any other form, or one that would move the clock by more than
// maximumOffsetSeconds (ten years) either way, is refused with a warning and
// the offset stays.
//
// Thread-safe.
class ServerTimeProvider {
public:
    static constexpr const char* keyOffset = "vaylo.serverTimeOffset";
    static constexpr double maximumOffsetSeconds = 10 * 365.25 * 86400;

    // Starts from the kept offset (a kept value beyond the limit is ignored).
    // REQUIRES: `clock` and `store` are not null.
    ServerTimeProvider(std::shared_ptr<const orvane::TimeProvider> clock,
                       std::shared_ptr<platform::KeyValueStore> store);

    // Server-corrected milliseconds since 1970 (truncated); 0, with an error
    // line, when the sum has no 64-bit milliseconds value.
    std::int64_t getServerTime() const;

    // Learns the offset from a reply's reference date (see above).
    void update(std::string_view referenceDate);

    // Seconds added to the device clock.
    double offset() const { return offset_.load(std::memory_order_acquire); }

    // Seconds since 1970 of an IMF-fixdate text, read with the C locale's
    // names (never the process locale's); none for any other text, a date that
    // does not exist (31 February, a wrong week day) included.
    static std::optional<double> parseHttpDate(std::string_view text);

private:
    const std::shared_ptr<const orvane::TimeProvider> clock_;
    const std::shared_ptr<platform::KeyValueStore> store_;
    std::atomic<double> offset_{0};
};

} // namespace vaylo

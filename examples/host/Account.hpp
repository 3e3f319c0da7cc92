#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>

namespace host {

// The account of what the kit did, written as it happens: one line per
// action, stamped with the world's time in seconds.
//
// Text:  "[  12.300] provider  fetch 3: 2 places ..." (kind padded to 9;
//        control characters in the message shown as '?').
// JSON:  {"t":12.3,"kind":"provider","message":"fetch 3: ...", ...fields}
//        one object per line, the fields after "message" in the order given.
//
// The account closes, and writes nothing more, once `out` fails (a full
// disk, a reader gone) or a line would take it past `maxBytes`.
//
// The clock is read at each record. Not thread-safe: the simulated world
// runs everything on the thread that drives it.
class Account {
public:
    enum class Format { text, json };

    Account(std::ostream& out, Format format, std::function<double()> now,
            std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

    // Writes one line, unless the account is closed. `fields` (an object, or
    // null) add structure for the JSON form (members named "t", "kind" or
    // "message" are left out); the text form shows the message only.
    void record(std::string_view kind, const std::string& message,
                const nlohmann::ordered_json& fields = nlohmann::ordered_json());

    // False once `out` failed or the cap was reached.
    bool open() const { return !outputFailed_ && !full_; }
    // Whether a line was refused for taking the account past `maxBytes`.
    bool full() const { return full_; }
    std::uint64_t maxBytes() const { return maxBytes_; }

private:
    void write(const std::string& line);

    std::ostream& out_;
    const Format format_;
    const std::function<double()> now_;
    const std::uint64_t maxBytes_;
    std::uint64_t written_ = 0;
    bool outputFailed_ = false;
    bool full_ = false;
};

} // namespace host

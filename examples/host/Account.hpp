#pragma once

#include <nlohmann/json.hpp>

#include <functional>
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
// The clock is read at each record. Not thread-safe: the simulated world
// runs everything on the thread that drives it.
class Account {
public:
    enum class Format { text, json };

    Account(std::ostream& out, Format format, std::function<double()> now);

    // Writes one line. `fields` (an object, or null) add structure for the
    // JSON form (members named "t", "kind" or "message" are left out); the
    // text form shows the message only.
    void record(std::string_view kind, const std::string& message,
                const nlohmann::ordered_json& fields = nlohmann::ordered_json());

private:
    std::ostream& out_;
    const Format format_;
    const std::function<double()> now_;
};

} // namespace host

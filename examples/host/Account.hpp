#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

namespace host {

// The account of what the kit did, written as it happens: one line per
// action, stamped with the world's time in seconds.
//
// Text:  "[  12.300] provider  fetch 3: 2 places ..." (kind padded to 9;
//        control characters in the message shown as '?').
// JSON:  {"t":12.3,"kind":"provider","message":"fetch 3: ...", ...fields}
//        one object per line, the fields after "message" in the order given.
//
// A line's fields are built only for the JSON form: record() takes a
// function that builds them, called once per line written with --json and
// never for text. Messages are built in both forms.
//
// The account closes, and writes nothing more, once `out` fails (a full
// disk, a reader gone) or a line would take it past `maxBytes`.
//
// The clock is read at each record. Not thread-safe: the simulated world
// runs everything on the thread that drives it.
class Account {
public:
    enum class Format { text, json };
    // A line's structured members: an object, or null for none.
    using Fields = nlohmann::ordered_json;

    Account(std::ostream& out, Format format, std::function<double()> now,
            std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

    // Writes one line, unless the account is closed. In the JSON form
    // `buildFields()` gives the members added after "message" (members named
    // "t", "kind" or "message" are left out); the text form shows the message
    // only and does not call it.
    template <class BuildFields>
        requires std::is_invocable_r_v<Fields, BuildFields&>
    void record(std::string_view kind, std::string_view message, BuildFields&& buildFields) {
        if (!open()) return;
        if (format_ == Format::json) {
            writeJson(kind, message, buildFields());
        } else {
            writeText(kind, message);
        }
    }
    // A line without fields.
    void record(std::string_view kind, std::string_view message);

    // False once `out` failed or the cap was reached.
    bool open() const { return !outputFailed_ && !full_; }
    // Whether a line was refused for taking the account past `maxBytes`.
    bool full() const { return full_; }
    std::uint64_t maxBytes() const { return maxBytes_; }

private:
    // The world's time in whole milliseconds, as the line shows it: virtual
    // time adds up in binary fractions.
    double milliseconds() const;
    void writeText(std::string_view kind, std::string_view message);
    void writeJson(std::string_view kind, std::string_view message, const Fields& fields);
    void write(const std::string& line);

    std::ostream& out_;
    const Format format_;
    const std::function<double()> now_;
    const std::uint64_t maxBytes_;
    std::uint64_t written_ = 0;
    bool outputFailed_ = false;
    bool full_ = false;
    // The text line being written, kept to reuse its storage.
    std::string line_;
};

} // namespace host

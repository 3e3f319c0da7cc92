#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// How a log line or an error text quotes what came from outside (a settings
// value, a server reply, a file's member): bounded and flat. A list or an
// object is named by its kind, never dumped, however deep a sender nests it;
// a scalar is cut to a short length with a mark, however long a sender makes
// it. Each call costs in proportion to `maxBytes`, not to the value: nothing
// past what is shown is walked or copied. Stateless; thread-safe.
class InputText {
public:
    // Quoted texts are cut after this many bytes...
    static constexpr std::size_t kMaxQuotedBytes = 80;
    // ...and end with this mark when they were.
    static constexpr std::string_view kCutMark = "...";

    // `text` itself when it has at most `maxBytes` bytes; otherwise its first
    // `maxBytes` bytes (fewer, so as not to split a UTF-8 character) and the
    // mark.
    static std::string cut(std::string_view text, std::size_t maxBytes = kMaxQuotedBytes);

    // `text` as a JSON string, in double quotes, its control characters
    // (DEL and the C1 controls too) escaped and invalid UTF-8 replaced (one
    // line), cut as above.
    static std::string quote(std::string_view text, std::size_t maxBytes = kMaxQuotedBytes);

    // `value` in one short line: "an object", "a list" or "binary data" for
    // those kinds; a text as quote() writes it; a number, a Boolean or null as
    // its compact JSON text.
    static std::string describe(const nlohmann::json& value, std::size_t maxBytes = kMaxQuotedBytes);
    static std::string describe(const nlohmann::ordered_json& value, std::size_t maxBytes = kMaxQuotedBytes);
};

} // namespace orvane

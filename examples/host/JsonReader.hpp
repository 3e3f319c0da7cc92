#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace host {

// Parses the JSON text of a scenario or catalogue file, with a limit on
// nesting checked while parsing: the document costs memory in proportion to
// the text, whatever the text. Errors name the source, the line and the
// column, and show the parser's last token shortened (ErrorText):
//   "shop.json:4:36: not JSON: syntax error while parsing object key - ..."
//   "shop.json:3:12: number out of range: 1e400"
//   "shop.json:1:65: nesting deeper than 64 lists and objects"
// Never throws but std::bad_alloc. Stateless; thread-safe.
class JsonReader {
public:
    // Lists and objects nest at most this deep (a scenario needs 5).
    static constexpr std::size_t kMaxDepth = 64;

    struct Result {
        std::optional<nlohmann::json> document; // set on success
        std::string error;                      // set on failure
    };

    // Reads `text`, named `source` in errors.
    static Result parse(const std::string& text, const std::string& source);

    // The line (from 1) and column (from 1, in bytes) of the byte at
    // `position` (from 1, as the JSON parser counts) in `text`.
    static std::pair<std::size_t, std::size_t> lineAndColumn(const std::string& text, std::size_t position);
};

} // namespace host

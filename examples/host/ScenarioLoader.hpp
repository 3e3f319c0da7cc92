#pragma once

#include "host/Scenario.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace host {

// Reads scenario files strictly: every member is checked for its type and
// range, unknown members and event types are refused, and event times must
// never go backwards. A scenario's catalogue is given in place or as the path
// of a catalogue file, taken from the scenario's folder when relative.
//
// Errors name the file and either the line and column of a JSON syntax error
// ("shop.json:4:17: not JSON: ...") or the member at fault and what was
// expected there ("shop.json: timeline[3].type: expected one of ...").
// Nothing throws. Stateless; thread-safe.
class ScenarioLoader {
public:
    struct Result {
        std::optional<Scenario> scenario; // set on success
        std::string error;                // set on failure
    };

    // Reads the file at `path`.
    static Result loadFile(const std::filesystem::path& path);
    // Reads `text`, named `source` in errors; a relative catalogue path is
    // taken from `baseFolder`.
    static Result parse(const std::string& text, const std::string& source, const std::filesystem::path& baseFolder);

    // The line (from 1) and column (from 1, in bytes) of the byte at
    // `position` (from 1, as the JSON parser counts) in `text`.
    static std::pair<std::size_t, std::size_t> lineAndColumn(const std::string& text, std::size_t position);
};

} // namespace host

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
// Errors name the file and either the line and column of a JSON fault
// (JsonReader: "shop.json:4:17: not JSON: ...") or the member at fault and
// what was expected there ("shop.json: timeline[3].type: expected one of
// ..."); names and values from the file are shortened (ErrorText).
// Nothing throws, whatever the input. Stateless; thread-safe.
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
};

} // namespace host

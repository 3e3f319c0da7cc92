#pragma once

#include <string>

namespace host {

// The built-in scenario, run when no file is given: a shopper's visit to a
// store in a mall, with the app in the background, a provider error and its
// back-off while the app is open, and the way out.
class DefaultScenario {
public:
    // The name errors and the account give its source.
    static constexpr const char* kSource = "(built-in)";
    // The scenario as a scenario file would hold it.
    static const std::string& text();
};

} // namespace host

#pragma once

#include <functional>

namespace orvane {

// The host's work to run before a background ranging period (for instance
// fetching fresh settings). Implemented by the host.
class ParameterBackgroundSynchro {
public:
    virtual ~ParameterBackgroundSynchro() = default;
    // Starts the work; calls `completion` once it is done, on any thread.
    // A completion that never comes blocks later periods, so call it also
    // when the work fails.
    virtual void launchBackgroundSynchro(std::function<void()> completion) = 0;
};

} // namespace orvane

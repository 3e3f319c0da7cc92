#pragma once

#include "OrvaneCommon/AppStateDelegate.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvane {

// Tells its delegates when the application moves between the foreground and
// the background. The host feeds it from its own application-state relays
// (applicationDidBecomeActive, applicationDidEnterBackground); the detector
// asks the platform nothing.
//
// A relay that changes the state (the first one always does) tells every
// registered delegate, in registration order, on the relay's thread; a relay
// that repeats the present state tells nobody. Delegates are held weakly: one
// that is gone is skipped and forgotten.
//
// Thread-safe. Delegates are called without the detector's lock held.
class AppStateDetector {
public:
    // Tells `delegate` of every later change. Registering one twice keeps one.
    void registerAppStateDelegate(const std::shared_ptr<AppStateDelegate>& delegate);

    // Host relays.
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();

    // Whether the last relay was the foreground; none before the first relay.
    std::optional<bool> isInForeground() const;

private:
    void relay(bool foreground);

    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::optional<bool> foreground_;
    std::vector<std::weak_ptr<AppStateDelegate>> delegates_;
};

} // namespace orvane

#pragma once

namespace vaylo {

// Whether the device has a network at all.
class Reachability {
public:
    // The installed device's answer; false with no device. Thread-safe.
    static bool isConnectedToNetwork();
};

} // namespace vaylo

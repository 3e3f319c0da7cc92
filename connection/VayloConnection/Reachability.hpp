#pragma once

#include "platform/Device.hpp"

namespace vaylo {

// Whether the device has a network at all, and by which path. Both answers
// come from the installed device's network change notices (followed from the
// first call on, and again after a new installation), so that a reader per
// record never asks the system itself. Thread-safe.
class Reachability {
public:
    // The device's answer as last noticed; false with no device.
    static bool isConnectedToNetwork();
    // The device's network path as last noticed; unknown with no device.
    static platform::NetworkPath networkPath();
};

} // namespace vaylo

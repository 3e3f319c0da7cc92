#pragma once

#include <memory>

namespace platform {

class BluetoothCentral;

// Told when the state of the device's Bluetooth radio changes. Callbacks run
// on the service's thread (each backend says which), never with a lock of
// the service held, so a delegate may call the service back.
class BluetoothCentralDelegate {
public:
    virtual ~BluetoothCentralDelegate() = default;
    // `state` is the raw state (BluetoothCentral's constants). A platform may
    // add states: a value above poweredOn is possible and means none of these.
    virtual void centralDidUpdateState(BluetoothCentral& central, int state) = 0;
};

// The device's Bluetooth radio as a central sees it: its state only.
//
// Each delegate added is told the present state once, later, on the
// service's thread (never inside addDelegate), as a new central is told its
// first state; afterwards every delegate is told each change, in the order
// they were added. Delegates are held weakly; one that went away is skipped.
//
// Thread-safe.
class BluetoothCentral {
public:
    // The raw states.
    static constexpr int stateUnknown = 0;      // not yet determined
    static constexpr int stateResetting = 1;    // the radio restarts
    static constexpr int stateUnsupported = 2;  // the device has no usable radio
    static constexpr int stateUnauthorized = 3; // the application may not use it
    static constexpr int statePoweredOff = 4;
    static constexpr int statePoweredOn = 5;

    virtual ~BluetoothCentral() = default;

    // The present raw state.
    virtual int state() const = 0;

    // Adding a delegate already added does nothing (it is not told again);
    // removing one not added does nothing.
    virtual void addDelegate(const std::shared_ptr<BluetoothCentralDelegate>& delegate) = 0;
    virtual void removeDelegate(const std::shared_ptr<BluetoothCentralDelegate>& delegate) = 0;
};

} // namespace platform

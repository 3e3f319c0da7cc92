#pragma once

namespace orvane {

// The state of the device's Bluetooth radio, as the platform reports it.
enum class BluetoothState { unknown, resetting, unsupported, unauthorized, poweredOff, poweredOn };

// Told about changes of the Bluetooth state (through a BluetoothDispatcher).
// Every callback is optional (empty by default).
class CentralManagerDelegate {
public:
    virtual ~CentralManagerDelegate() = default;
    virtual void centralManagerDidUpdateState(BluetoothState /*state*/) {}
};

} // namespace orvane

/*
 * Maps Bluetooth state changes onto error entries of a host-supplied health-check manager: the
 * host sets the manager, and each dispatched state copies it under the mutex, then adds or removes
 * errors without the lock held.
 */
#include "OrvaneCommon/BluetoothHealthCheckManager.hpp"

namespace orvane {

void BluetoothHealthCheckManager::setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) {
    std::lock_guard lock(mutex_);
    // The manager replaced, the host's, is released with `manager` after the lock.
    healthCheckManager_.swap(manager);
}

void BluetoothHealthCheckManager::centralManagerDidUpdateState(BluetoothState state) {
    std::shared_ptr<ProximityHealthCheckManager> manager;
    {
        std::lock_guard lock(mutex_);
        // The local copy keeps the manager alive for the calls below even if it is replaced
        // meanwhile.
        manager = healthCheckManager_;
    }
    if (!manager) return;
    switch (state) {
    case BluetoothState::poweredOff:
        manager->addError(BLUETOOTH_POWERED_OFF_ERROR_CODE, BLUETOOTH_POWERED_OFF_MESSAGE);
        break;
    case BluetoothState::unauthorized:
        manager->addError(BLUETOOTH_UNAUTHORIZED_ERROR_CODE, BLUETOOTH_UNAUTHORIZED_MESSAGE);
        break;
    case BluetoothState::poweredOn:
        // Clears both codes in one call, whichever of them was added.
        manager->removeErrors({BLUETOOTH_POWERED_OFF_ERROR_CODE, BLUETOOTH_UNAUTHORIZED_ERROR_CODE});
        break;
    case BluetoothState::unknown:
    case BluetoothState::resetting:
    case BluetoothState::unsupported: break;
    }
}

} // namespace orvane

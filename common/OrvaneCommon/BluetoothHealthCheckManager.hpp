#pragma once

#include "OrvaneCommon/CentralManagerDelegate.hpp"
#include "OrvaneCommon/ProximityHealthCheckManager.hpp"

#include <cstdint>
#include <memory>
#include <mutex>

namespace orvane {

// Reports to the host's health-check manager whether Bluetooth can see
// beacons. The codes and messages are the kit's own choice.
//
// Rule, on each state change: poweredOff adds BLUETOOTH_POWERED_OFF_ERROR_CODE;
// unauthorized adds BLUETOOTH_UNAUTHORIZED_ERROR_CODE; poweredOn removes
// both; other states change nothing. Nothing is reported before a
// health-check manager is set. Thread-safe.
class BluetoothHealthCheckManager : public CentralManagerDelegate, public ProximityHealthCheckManagerRegister {
public:
    static constexpr std::int16_t BLUETOOTH_POWERED_OFF_ERROR_CODE = 41;
    static constexpr std::int16_t BLUETOOTH_UNAUTHORIZED_ERROR_CODE = 42;
    static constexpr const char* BLUETOOTH_POWERED_OFF_MESSAGE = "Bluetooth is powered off";
    static constexpr const char* BLUETOOTH_UNAUTHORIZED_MESSAGE = "Bluetooth is not authorised";

    BluetoothHealthCheckManager() = default;

    void setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) override;
    void centralManagerDidUpdateState(BluetoothState state) override;

private:
    std::mutex mutex_;
    std::shared_ptr<ProximityHealthCheckManager> healthCheckManager_; // guarded by mutex_
};

} // namespace orvane

#pragma once

#include "OrvaneCommon/CentralManagerDelegate.hpp"
#include "VayloAnalytics/AnalyticsManager.hpp"
#include "platform/KeyValueStore.hpp"

#include <memory>
#include <string>

namespace vaylo {

// Sends a "BLE_STATUS" record when the Bluetooth state's text differs from
// the last one recorded (the empty text when none is stored under STATUS).
// The host adds it to a BluetoothDispatcher fed by the platform's radio,
// which drops raw states it does not know.
//
// Texts: "" while not yet determined or resetting, "not_supported",
// "unauthorized", "disabled" (powered off), "enabled" (powered on).
//
// Threads: the dispatcher's (the radio's thread). REQUIRES: the manager and
// the store are not null.
class LogGeneratorBleStatus : public orvane::CentralManagerDelegate {
public:
    static constexpr const char* STATUS = "com.tandrel.log.generator.bleStatus.status";

    LogGeneratorBleStatus(std::shared_ptr<AnalyticsManager> analyticsManager,
                          std::shared_ptr<platform::KeyValueStore> userDefaults);

    void centralManagerDidUpdateState(orvane::BluetoothState state) override;

    // The check: a record, then the store, when the text changed.
    void generateLog(orvane::BluetoothState state);
    static std::string checkBluetoothState(orvane::BluetoothState bleState);

    const std::string& lastStatus() const { return lastStatus_; }

private:
    const std::shared_ptr<AnalyticsManager> analyticsManager_;
    const std::shared_ptr<platform::KeyValueStore> userDefaults_;
    std::string lastStatus_;
};

} // namespace vaylo

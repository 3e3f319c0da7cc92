/*
 * Turns Bluetooth state changes into BLE_STATUS records. A record is sent only when the state's
 * text differs from the last text sent, which is kept in memory and in the key-value store so the
 * check also holds across launches.
 */
#include "VayloAnalytics/log/LogGeneratorBleStatus.hpp"

#include "VayloAnalytics/log/StoredValues.hpp"
#include "VayloAnalytics/model/log/VayloLogBleStatus.hpp"

#include <utility>

namespace vaylo {

// Starting from the stored text, or "" when none is stored, means a first unknown or resetting
// state sends nothing.
LogGeneratorBleStatus::LogGeneratorBleStatus(std::shared_ptr<AnalyticsManager> analyticsManager,
                                             std::shared_ptr<platform::KeyValueStore> userDefaults)
    : analyticsManager_(std::move(analyticsManager)),
      userDefaults_(std::move(userDefaults)),
      lastStatus_(StoredValues::string(*userDefaults_, STATUS).value_or("")) {}

void LogGeneratorBleStatus::centralManagerDidUpdateState(orvane::BluetoothState state) {
    generateLog(state);
}

void LogGeneratorBleStatus::generateLog(orvane::BluetoothState state) {
    std::string text = checkBluetoothState(state);
    // For example, with "enabled" stored, poweredOff gives "disabled", which differs, so it is
    // sent and saved; a second poweredOff then sends nothing.
    if (text == lastStatus_) return;
    analyticsManager_->sendLog(std::make_shared<VayloLogBleStatus>(text));
    lastStatus_ = text;
    // The store is written and flushed only after the record has been handed over.
    userDefaults_->set(STATUS, std::move(text));
    userDefaults_->synchronize();
}

std::string LogGeneratorBleStatus::checkBluetoothState(orvane::BluetoothState bleState) {
    switch (bleState) {
    case orvane::BluetoothState::unknown:
    case orvane::BluetoothState::resetting: return "";
    case orvane::BluetoothState::unsupported: return "not_supported";
    case orvane::BluetoothState::unauthorized: return "unauthorized";
    case orvane::BluetoothState::poweredOff: return "disabled";
    case orvane::BluetoothState::poweredOn: return "enabled";
    }
    // This is reached only for a value outside the listed states, which maps to "" like unknown.
    return "";
}

} // namespace vaylo

#pragma once

namespace orvane {

// The device's battery as the records write it. The scales are ours:
//  - level: the charge in percent, 0 to 100 (rounded); -1 when unknown (no
//    battery, no device);
//  - charging status: 0 unknown, 1 unplugged, 2 charging, 3 full.
// Both answer values kept up to date by the device's battery notices, from
// the first call on (and from the new device after a new platform is
// installed): reading them never asks the system. Thread-safe.
class BatteryUtils {
public:
    static int getCurrentLevel();
    static int getChargingStatus();
};

} // namespace orvane

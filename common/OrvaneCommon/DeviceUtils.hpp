#pragma once

namespace orvane {

// What the kit asks of the device outside the records' own reads. The
// airplane-mode flag is ours: an atomic Boolean that the device's change
// notices keep up to date once monitoring has started, so reading it never
// asks the system.
class DeviceUtils {
public:
    // Whether airplane mode is on, as last heard: false until
    // startAirplaneModeMonitoring(); then the device's answer at the start and
    // after each of its airplane-mode notices (simulated: scripted; Linux: the
    // device's poll). After a new platform is installed, the next read follows
    // the new device. Thread-safe.
    static bool isAirplaneModeActive();

    // Starts following the installed device's airplane mode. Calling it again
    // does nothing more. Thread-safe.
    static void startAirplaneModeMonitoring();

    // Whether the installed device's system is `major`.`minor` or later;
    // false with no device. Thread-safe.
    static bool isSystemVersionAtLeast(int major, int minor = 0);
};

} // namespace orvane

#pragma once

#include "platform/Uuid.hpp"

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// The version of the phone platform's system, as its gates compare it.
struct SystemVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;

    // Whether this version is `major`.`minor`.`patch` or later.
    bool isAtLeast(int atLeastMajor, int atLeastMinor = 0, int atLeastPatch = 0) const {
        return *this >= SystemVersion{atLeastMajor, atLeastMinor, atLeastPatch};
    }
    friend auto operator<=>(const SystemVersion&, const SystemVersion&) = default;
};

// Whether the device is plugged in and charging.
enum class BatteryState {
    unknown,   // no battery, or the platform cannot tell
    unplugged, // running on the battery
    charging,  // plugged in, below full
    full,      // plugged in, full
};

// The path network traffic would take now.
enum class NetworkPath {
    unknown,      // connected through a link of no known kind
    notReachable, // no link up
    wifi,         // a local network (Wi-Fi, Ethernet)
    cellular,     // a mobile data link
};

// What a change notice is about.
enum class DeviceChange { battery, airplaneMode, network };

// The device itself: its identifiers, system version, battery, airplane mode,
// network and Wi-Fi switch. Every answer reads the device now; nothing is cached by the
// caller's side, so kit code that reads a value per record should follow the
// change notices instead.
//
// Threads: every operation may be called from any thread. Observers are called
// on a thread of the platform's choosing (each backend says which), one notice
// at a time, never with a lock of the device held.
class Device {
public:
    using ChangeObserver = std::function<void(DeviceChange change)>;
    using ObserverId = std::uint64_t;

    virtual ~Device() = default;

    // An identifier of this device for this application's vendor: the same
    // value every time, until the application's data is removed. None when
    // the platform gives none (it could not be made or kept).
    virtual std::optional<Uuid> identifierForVendor() const = 0;

    virtual SystemVersion systemVersion() const = 0;

    // Battery charge from 0 to 1; none when there is no battery or the
    // platform cannot tell.
    virtual std::optional<double> batteryLevel() const = 0;
    virtual BatteryState batteryState() const = 0;

    // Whether every radio of the device is switched off.
    virtual bool isAirplaneModeActive() const = 0;

    // Whether any network link is up with an address to send from.
    virtual bool isConnectedToNetwork() const = 0;
    // The kind of link traffic would take now.
    virtual NetworkPath networkPath() const = 0;
    // The radio access technology of the mobile data link, as the platform
    // names it ("CTRadioAccessTechnologyLTE"); none when there is no mobile
    // link or the platform cannot tell.
    virtual std::optional<std::string> radioAccessTechnology() const = 0;

    // Whether the Wi-Fi switch is on: the radio may search for networks,
    // joined to one or not. No change notice follows it.
    virtual bool isWifiEnabled() const = 0;

    // Calls `observer` after each change of the battery, the airplane mode or
    // the network, from now until removeChangeObserver. Answers the
    // observer's id (never 0).
    virtual ObserverId addChangeObserver(ChangeObserver observer) = 0;
    // Stops the notices of `id`; an unknown id does nothing. A notice already
    // being delivered may still reach the observer.
    virtual void removeChangeObserver(ObserverId id) = 0;
};

} // namespace platform

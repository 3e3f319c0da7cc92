#pragma once

#include "platform/Device.hpp"
#include "platform/Files.hpp"
#include "platform/ForkSafeMutex.hpp"
#include "platform/KeyValueStore.hpp"
#include "platform/TaskRunner.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::linuxos {

// One network interface as the device reads it: its name and whether it is up
// with an address to send from (a non-loopback interface, up and running,
// with an IPv4 address or an IPv6 address that is not link-local).
struct NetworkInterface {
    std::string name;
    bool connected = false;
};

// The interfaces of the machine, from getifaddrs (several entries of one
// name are merged). Empty when getifaddrs fails.
std::vector<NetworkInterface> systemNetworkInterfaces();

// The device of a Linux machine, read from the kernel's sysfs:
//  - vendor identifier: a random UUID made at the first ask and kept in
//    "DeviceIdentifier" in the application-support folder of `files` (written
//    by writeFileAtomically, so mode 0600; read back by readRegularFile). It
//    is never derived from the machine id. A file that holds no identifier is
//    replaced by a new one, with one warning; a file that cannot be read (a
//    folder, no permission) is left alone and the answer is none, with one
//    warning. The answer is kept for the life of the object.
//  - system version: linuxSystemVersion, the newest version the kit's
//    version gates ask for (Linux is not the phone platform; every gated
//    feature is on).
//  - battery: the first supply, by name, of <sysfs>/class/power_supply whose
//    "type" is "Battery" and whose "scope" is not "Device" (a mouse's
//    battery): "capacity" / 100 as the level, "status" as the state
//    ("Charging"; "Discharging"; "Full", and "Not charging", which a charge
//    limit shows on mains power, as full). No battery: none and unknown.
//  - airplane mode: there is at least one radio in <sysfs>/class/rfkill and
//    every one is blocked ("soft" or "hard" is 1).
//  - network: connected when an interface is; the path is wifi when a
//    connected interface is a local network (an Ethernet-type link, "type" 1
//    in <sysfs>/class/net/<name>, Wi-Fi included), else cellular when one is
//    a mobile data link ("DEVTYPE=wwan" in its "uevent"), else unknown when
//    any is connected, else notReachable.
//  - radio access technology: none (telling it needs a modem daemon).
//  - Wi-Fi switch: on when an interface of <sysfs>/class/net has a
//    "wireless" folder and its radio is unblocked. Its radio is the rfkill
//    folder under its "phy80211" link, else the radios of type "wlan" in
//    <sysfs>/class/rfkill; an interface with no radio at all counts as on.
//    No change notice follows the switch.
//  - change notices: while observers are registered, a poll on `runner` every
//    `pollSeconds` reads the battery, the airplane mode and the network and
//    tells each change, on `runner`. Without a runner there are no notices.
//
// Thread-safe. Made by create() (the poll holds the device weakly).
class LinuxDevice final : public Device, public std::enable_shared_from_this<LinuxDevice> {
public:
    static constexpr SystemVersion linuxSystemVersion{14, 0, 0};
    static constexpr const char* identifierFileName = "DeviceIdentifier";

    // `files` and `interfaces` are seams of the platform layer (tests hand in
    // fakes). `files` runs under the device's identifier lock, which a fork()
    // takes: it must neither fork nor use the device. `interfaces` runs under
    // no lock of the kit and within no fork section.
    struct Options {
        // REQUIRES: not null.
        std::shared_ptr<Files> files;
        std::filesystem::path sysfsRoot = "/sys";
        // The interfaces; empty: systemNetworkInterfaces.
        std::function<std::vector<NetworkInterface>()> interfaces;
        std::shared_ptr<TaskRunner> runner;
        double pollSeconds = 5;
        // Receives the warnings; empty: standard error.
        StoreWarning warn;
    };

    static std::shared_ptr<LinuxDevice> create(Options options);

    std::optional<Uuid> identifierForVendor() const override;
    SystemVersion systemVersion() const override;
    std::optional<double> batteryLevel() const override;
    BatteryState batteryState() const override;
    bool isAirplaneModeActive() const override;
    bool isConnectedToNetwork() const override;
    NetworkPath networkPath() const override;
    std::optional<std::string> radioAccessTechnology() const override;
    bool isWifiEnabled() const override;
    ObserverId addChangeObserver(ChangeObserver observer) override;
    void removeChangeObserver(ObserverId id) override;

private:
    struct Battery {
        std::optional<double> level;
        BatteryState state = BatteryState::unknown;
        friend bool operator==(const Battery&, const Battery&) = default;
    };
    struct Network {
        bool connected = false;
        NetworkPath path = NetworkPath::notReachable;
        friend bool operator==(const Network&, const Network&) = default;
    };
    struct Snapshot {
        Battery battery;
        bool airplaneMode = false;
        Network network;
    };

    explicit LinuxDevice(Options options);
    // The identifier in the file, or a new one written there; the warnings
    // to give, once no lock is held.
    std::optional<Uuid> loadOrMakeIdentifier(std::vector<std::string>& warnings) const;
    Battery readBattery() const;
    Network readNetwork() const;
    Snapshot readSnapshot() const;
    void schedulePoll();
    void poll();

    const Options options_;

    // Held across the identifier file's reading or writing: a fork() waits
    // for it (the warning handler runs after it is given back).
    mutable ForkSafeMutex identifierMutex_{ForkRank::leaf};
    // Guarded by identifierMutex_.
    mutable bool identifierLoaded_ = false;
    mutable std::optional<Uuid> identifier_;

    mutable ForkSafeMutex observerMutex_{ForkRank::leaf};
    // Guarded by observerMutex_.
    ObserverId nextObserverId_ = 1;
    std::map<ObserverId, ChangeObserver> observers_;
    bool polling_ = false;
    // Read and written on the runner only (and before the first poll).
    Snapshot last_;
};

} // namespace platform::linuxos

#pragma once

#include "platform/Device.hpp"

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace platform::sim {

// The simulated device. Tests script its answers; each scripted change of
// the battery, the airplane mode or the network reaches the change observers
// synchronously, on the thread that scripts it, in the order they were
// added. Setting a value equal to the present one tells nobody.
//
// Until scripted: a fixed vendor identifier (defaultIdentifierForVendor),
// system 14.0.0, a battery at 0.8 unplugged, airplane mode off, connected
// through Wi-Fi, no radio access technology, the Wi-Fi switch on.
//
// Thread-safe.
class SimDevice final : public Device {
public:
    static constexpr const char* defaultIdentifierForVendor = "5E6F7A8B-1C2D-4E3F-8A9B-0C1D2E3F4A5B";

    SimDevice();

    std::optional<Uuid> identifierForVendor() const override;
    SystemVersion systemVersion() const override;
    std::optional<double> batteryLevel() const override;
    BatteryState batteryState() const override;
    // Counted (airplaneModeReads()).
    bool isAirplaneModeActive() const override;
    // Both counted (networkReads()).
    bool isConnectedToNetwork() const override;
    NetworkPath networkPath() const override;
    std::optional<std::string> radioAccessTechnology() const override;
    bool isWifiEnabled() const override;
    ObserverId addChangeObserver(ChangeObserver observer) override;
    void removeChangeObserver(ObserverId id) override;

    // Scripting. Those that change a value tell the observers.
    void setIdentifierForVendor(std::optional<Uuid> identifier);
    void setSystemVersion(SystemVersion version);
    void setBattery(std::optional<double> level, BatteryState state);
    void setAirplaneMode(bool active);
    // Sets the path; the device counts as connected unless `path` is
    // notReachable.
    void setNetworkPath(NetworkPath path);
    // Overrides the connected answer alone, for a device whose two answers
    // disagree for a moment.
    void setConnectedToNetwork(bool connected);
    void setRadioAccessTechnology(std::optional<std::string> technology);
    // Turns the Wi-Fi switch on or off; nobody is told (the device has no
    // notice for it) and the network path is left as it is.
    void setWifiEnabled(bool enabled);

    // How many times isAirplaneModeActive() was asked.
    std::size_t airplaneModeReads() const;
    // How many times isConnectedToNetwork() or networkPath() was asked.
    std::size_t networkReads() const;
    std::size_t observerCount() const;

private:
    void notify(DeviceChange change);

    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::optional<Uuid> identifier_;
    SystemVersion version_{14, 0, 0};
    std::optional<double> batteryLevel_ = 0.8;
    BatteryState batteryState_ = BatteryState::unplugged;
    bool airplaneMode_ = false;
    bool connected_ = true;
    NetworkPath path_ = NetworkPath::wifi;
    std::optional<std::string> technology_;
    bool wifiEnabled_ = true;
    mutable std::size_t airplaneModeReads_ = 0;
    mutable std::size_t networkReads_ = 0;
    ObserverId nextObserverId_ = 1;
    std::map<ObserverId, ChangeObserver> observers_;
};

} // namespace platform::sim

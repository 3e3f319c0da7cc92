/*
 * A scriptable Device whose answers live behind mutex_. The setters for battery, airplane mode and
 * network compare with the present value and return early when nothing changes. Otherwise they
 * release the lock before notify() calls the observers, so an observer may read the device or add
 * and remove observers. The read counters are mutable so that the const getters can count their
 * calls.
 */
#include "platform/sim/SimDevice.hpp"

#include <utility>
#include <vector>

namespace platform::sim {

SimDevice::SimDevice() : identifier_(Uuid::parse(defaultIdentifierForVendor)) {}

std::optional<Uuid> SimDevice::identifierForVendor() const {
    std::lock_guard lock(mutex_);
    return identifier_;
}

SystemVersion SimDevice::systemVersion() const {
    std::lock_guard lock(mutex_);
    return version_;
}

std::optional<double> SimDevice::batteryLevel() const {
    std::lock_guard lock(mutex_);
    return batteryLevel_;
}

BatteryState SimDevice::batteryState() const {
    std::lock_guard lock(mutex_);
    return batteryState_;
}

bool SimDevice::isAirplaneModeActive() const {
    std::lock_guard lock(mutex_);
    ++airplaneModeReads_;
    return airplaneMode_;
}

bool SimDevice::isConnectedToNetwork() const {
    std::lock_guard lock(mutex_);
    ++networkReads_;
    return connected_;
}

NetworkPath SimDevice::networkPath() const {
    std::lock_guard lock(mutex_);
    // Shares networkReads_ with isConnectedToNetwork, so one call of each counts two.
    ++networkReads_;
    return path_;
}

std::optional<std::string> SimDevice::radioAccessTechnology() const {
    std::lock_guard lock(mutex_);
    return technology_;
}

bool SimDevice::isWifiEnabled() const {
    std::lock_guard lock(mutex_);
    return wifiEnabled_;
}

Device::ObserverId SimDevice::addChangeObserver(ChangeObserver observer) {
    std::lock_guard lock(mutex_);
    // Identifiers start at 1 and are never reused, so the map's order is the order in which
    // observers were added, and notify keeps that order.
    const ObserverId id = nextObserverId_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void SimDevice::removeChangeObserver(ObserverId id) {
    // Declared before the lock, so the extracted observer and its captures are destroyed after the
    // lock is released. An unknown id extracts an empty node and changes nothing.
    decltype(observers_)::node_type removed; // released after the lock
    std::lock_guard lock(mutex_);
    removed = observers_.extract(id);
}

void SimDevice::setIdentifierForVendor(std::optional<Uuid> identifier) {
    std::lock_guard lock(mutex_);
    identifier_ = identifier;
}

void SimDevice::setSystemVersion(SystemVersion version) {
    std::lock_guard lock(mutex_);
    version_ = version;
}

void SimDevice::setBattery(std::optional<double> level, BatteryState state) {
    {
        std::lock_guard lock(mutex_);
        // Both halves must match for the call to stay silent. From the defaults, setBattery(0.8,
        // unplugged) tells nobody, while 0.8 with any other state notifies once.
        if (batteryLevel_ == level && batteryState_ == state) return;
        batteryLevel_ = level;
        batteryState_ = state;
    }
    notify(DeviceChange::battery);
}

void SimDevice::setAirplaneMode(bool active) {
    {
        std::lock_guard lock(mutex_);
        if (airplaneMode_ == active) return;
        airplaneMode_ = active;
    }
    notify(DeviceChange::airplaneMode);
}

void SimDevice::setNetworkPath(NetworkPath path) {
    {
        std::lock_guard lock(mutex_);
        const bool connected = path != NetworkPath::notReachable;
        // Both values are compared because setConnectedToNetwork may have made them disagree. With
        // path wifi but connected false, setNetworkPath(wifi) restores connected and notifies.
        if (path_ == path && connected_ == connected) return;
        path_ = path;
        connected_ = connected;
    }
    notify(DeviceChange::network);
}

void SimDevice::setConnectedToNetwork(bool connected) {
    {
        std::lock_guard lock(mutex_);
        // Leaves path_ alone, so networkPath() may now disagree with this answer.
        if (connected_ == connected) return;
        connected_ = connected;
    }
    notify(DeviceChange::network);
}

void SimDevice::setRadioAccessTechnology(std::optional<std::string> technology) {
    {
        std::lock_guard lock(mutex_);
        if (technology_ == technology) return;
        technology_ = std::move(technology);
    }
    notify(DeviceChange::network);
}

void SimDevice::setWifiEnabled(bool enabled) {
    // Sends no notice, unlike the other network setters.
    std::lock_guard lock(mutex_);
    wifiEnabled_ = enabled;
}

std::size_t SimDevice::airplaneModeReads() const {
    std::lock_guard lock(mutex_);
    return airplaneModeReads_;
}

std::size_t SimDevice::networkReads() const {
    std::lock_guard lock(mutex_);
    return networkReads_;
}

std::size_t SimDevice::observerCount() const {
    std::lock_guard lock(mutex_);
    return observers_.size();
}

void SimDevice::notify(DeviceChange change) {
    std::vector<ChangeObserver> observers;
    {
        std::lock_guard lock(mutex_);
        observers.reserve(observers_.size());
        // The observers are copied, so one removed during this loop still receives this change and
        // one added during it does not.
        for (const auto& [id, observer] : observers_) observers.push_back(observer);
    }
    for (const auto& observer : observers) observer(change);
}

} // namespace platform::sim

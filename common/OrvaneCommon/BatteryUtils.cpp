#include "OrvaneCommon/BatteryUtils.hpp"

#include "OrvaneCommon/DeviceChangeFollower.hpp"
#include "platform/NoDestructor.hpp"

#include <atomic>
#include <cmath>

namespace orvane {
namespace {

std::atomic<int> level{-1};
std::atomic<int> chargingStatus{0};

int statusOf(platform::BatteryState state) {
    switch (state) {
    case platform::BatteryState::unplugged: return 1;
    case platform::BatteryState::charging: return 2;
    case platform::BatteryState::full: return 3;
    case platform::BatteryState::unknown: break;
    }
    return 0;
}

DeviceChangeFollower& batteryFollower() {
    // Never destroyed: the kit's threads may read it while the process exits.
    static platform::NoDestructor<DeviceChangeFollower> follower(
        platform::DeviceChange::battery, [](platform::Device* device) {
            const auto charge = device ? device->batteryLevel() : std::nullopt;
            const bool known = charge && std::isfinite(*charge) && *charge >= 0 && *charge <= 1;
            level.store(known ? static_cast<int>(std::lround(*charge * 100)) : -1, std::memory_order_release);
            chargingStatus.store(device ? statusOf(device->batteryState()) : 0, std::memory_order_release);
        });
    return *follower;
}
// Made while the library loads, before any thread could fork: a child never
// finds it half made.
[[maybe_unused]] DeviceChangeFollower& batteryFollowerMadeAtLoad = batteryFollower();

void follow() {
    batteryFollower().follow();
}

} // namespace

int BatteryUtils::getCurrentLevel() {
    follow();
    return level.load(std::memory_order_acquire);
}

int BatteryUtils::getChargingStatus() {
    follow();
    return chargingStatus.load(std::memory_order_acquire);
}

} // namespace orvane

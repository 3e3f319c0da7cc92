#include "OrvaneCommon/DeviceUtils.hpp"

#include "OrvaneCommon/DeviceChangeFollower.hpp"
#include "platform/Platform.hpp"
#include "platform/NoDestructor.hpp"

#include <atomic>

namespace orvane {
namespace {

std::atomic<bool> airplaneModeActive{false};
std::atomic<bool> monitoring{false};

DeviceChangeFollower& airplaneModeFollower() {
    // Never destroyed: the kit's threads may read it while the process exits.
    static platform::NoDestructor<DeviceChangeFollower> follower(
        platform::DeviceChange::airplaneMode, [](platform::Device* device) {
            airplaneModeActive.store(device != nullptr && device->isAirplaneModeActive(), std::memory_order_release);
        });
    return *follower;
}
// Made while the library loads, before any thread could fork: a child never
// finds it half made.
[[maybe_unused]] DeviceChangeFollower& airplaneModeFollowerMadeAtLoad = airplaneModeFollower();

} // namespace

bool DeviceUtils::isAirplaneModeActive() {
    if (monitoring.load(std::memory_order_acquire)) airplaneModeFollower().follow();
    return airplaneModeActive.load(std::memory_order_acquire);
}

void DeviceUtils::startAirplaneModeMonitoring() {
    monitoring.store(true, std::memory_order_release);
    airplaneModeFollower().follow();
}

bool DeviceUtils::isSystemVersionAtLeast(int major, int minor) {
    const auto services = platform::installedServices();
    return services && services->device && services->device->systemVersion().isAtLeast(major, minor);
}

} // namespace orvane

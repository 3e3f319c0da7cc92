#include "VayloConnection/Reachability.hpp"

#include "OrvaneCommon/DeviceChangeFollower.hpp"
#include "platform/NoDestructor.hpp"

#include <atomic>

namespace vaylo {
namespace {

// The path in the low bits, "connected" above them: one atomic, so that a
// reader never pairs the answers of two notices.
constexpr int kConnected = 0x100;
std::atomic<int> network{static_cast<int>(platform::NetworkPath::unknown)};

orvane::DeviceChangeFollower& networkFollower() {
    // Never destroyed: the kit's threads may read it while the process exits.
    static platform::NoDestructor<orvane::DeviceChangeFollower> follower(
        platform::DeviceChange::network, [](platform::Device* device) {
            const int path = static_cast<int>(device ? device->networkPath() : platform::NetworkPath::unknown);
            network.store(path | (device && device->isConnectedToNetwork() ? kConnected : 0),
                          std::memory_order_release);
        });
    return *follower;
}
// Made while the library loads, before any thread could fork: a child never
// finds it half made.
[[maybe_unused]] orvane::DeviceChangeFollower& networkFollowerMadeAtLoad = networkFollower();

int follow() {
    networkFollower().follow();
    return network.load(std::memory_order_acquire);
}

} // namespace

bool Reachability::isConnectedToNetwork() {
    return (follow() & kConnected) != 0;
}

platform::NetworkPath Reachability::networkPath() {
    return static_cast<platform::NetworkPath>(follow() & ~kConnected);
}

} // namespace vaylo

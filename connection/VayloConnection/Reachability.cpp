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

int follow() {
    // Never destroyed: the kit's threads may read it while the process exits.
    static platform::NoDestructor<orvane::DeviceChangeFollower> follower(
        platform::DeviceChange::network, [](platform::Device* device) {
            const int path = static_cast<int>(device ? device->networkPath() : platform::NetworkPath::unknown);
            network.store(path | (device && device->isConnectedToNetwork() ? kConnected : 0),
                          std::memory_order_release);
        });
    follower->follow();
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

#pragma once

#include "platform/Device.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace orvane {

// Keeps a value of the kit up to date from the change notices of the
// installed platform's device, so that readers never ask the device
// themselves. follow() subscribes to the installed device and calls `refresh`
// once; afterwards `refresh` runs at each notice of `change`, on the thread
// the device notifies on. When another platform is installed, the next
// follow() leaves the old device and subscribes to the new one (and refreshes
// again). With no device installed, `refresh` is called with null.
//
// Thread-safe. `refresh` and the device's calls run under no lock and within
// no fork section of the kit; `refresh` may run on two threads at once around
// a new installation.
class DeviceChangeFollower {
public:
    using Refresh = std::function<void(platform::Device* device)>;

    DeviceChangeFollower(platform::DeviceChange change, Refresh refresh);
    ~DeviceChangeFollower();
    DeviceChangeFollower(const DeviceChangeFollower&) = delete;
    DeviceChangeFollower& operator=(const DeviceChangeFollower&) = delete;

    // Subscribes on the first call and after each new installation; otherwise
    // one atomic load.
    void follow();

private:
    static constexpr std::uint64_t kNever = UINT64_MAX;

    const platform::DeviceChange change_;
    // Shared with the observer, which may outlive a call of the follower.
    const std::shared_ptr<const Refresh> refresh_;
    std::atomic<std::uint64_t> followed_{kNever};
    // Locked within sections only (platform::SectionLock), for the record of
    // the subscription kept: a child finds it free.
    std::mutex mutex_;
    // Guarded by mutex_.
    std::weak_ptr<platform::Device> device_;
    platform::Device::ObserverId observer_ = 0;
};

} // namespace orvane

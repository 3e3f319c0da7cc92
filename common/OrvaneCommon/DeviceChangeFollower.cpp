#include "OrvaneCommon/DeviceChangeFollower.hpp"

#include "platform/ForkSafeMutex.hpp"
#include "platform/Platform.hpp"

#include <utility>

namespace orvane {

DeviceChangeFollower::DeviceChangeFollower(platform::DeviceChange change, Refresh refresh)
    : change_(change), refresh_(std::make_shared<const Refresh>(std::move(refresh))) {}

DeviceChangeFollower::~DeviceChangeFollower() {
    std::shared_ptr<platform::Device> device;
    platform::Device::ObserverId observer = 0;
    {
        platform::SectionLock lock(mutex_);
        device = device_.lock();
        observer = observer_;
    }
    if (device) device->removeChangeObserver(observer);
}

void DeviceChangeFollower::follow() {
    const std::uint64_t generation = platform::generation();
    if (followed_.load(std::memory_order_acquire) == generation) return;
    // The device is the host's (or the platform layer's, which may call the
    // host's seams): it is subscribed to and left under no lock and within no
    // section of the kit, so that it may wait for a thread that forks. Two
    // calls at once may both subscribe: the one that follows the latest
    // installation keeps its observer, the other takes its own back.
    const std::shared_ptr<const platform::Services> services = platform::installedServices();
    const std::shared_ptr<platform::Device> device = services ? services->device : nullptr;
    platform::Device::ObserverId observer = 0;
    if (device) {
        std::weak_ptr<platform::Device> weak = device;
        observer =
            device->addChangeObserver([weak, refresh = refresh_, wanted = change_](platform::DeviceChange change) {
                if (change != wanted) return;
                if (auto current = weak.lock()) (*refresh)(current.get());
            });
    }
    std::shared_ptr<platform::Device> left = device;
    platform::Device::ObserverId leftObserver = observer;
    bool kept = false;
    {
        platform::SectionLock lock(mutex_);
        const std::uint64_t followed = followed_.load(std::memory_order_relaxed);
        if (followed == kNever || followed < generation) {
            left = device_.lock();
            leftObserver = observer_;
            device_ = device;
            observer_ = observer;
            followed_.store(generation, std::memory_order_release);
            kept = true;
        }
    }
    if (left) left->removeChangeObserver(leftObserver);
    if (kept) (*refresh_)(device.get());
}

} // namespace orvane

#include "OrvaneCommon/DeviceChangeFollower.hpp"

#include "platform/ForkSafeMutex.hpp"
#include "platform/Platform.hpp"

#include <utility>

namespace orvane {

DeviceChangeFollower::DeviceChangeFollower(platform::DeviceChange change, Refresh refresh)
    : change_(change), refresh_(std::make_shared<const Refresh>(std::move(refresh))) {}

DeviceChangeFollower::~DeviceChangeFollower() {
    // Declared before the section, so released after it (see follow()).
    std::shared_ptr<platform::Device> device;
    platform::SectionLock lock(mutex_);
    device = device_.lock();
    if (device) device->removeChangeObserver(observer_);
}

void DeviceChangeFollower::follow() {
    const std::uint64_t generation = platform::generation();
    if (followed_.load(std::memory_order_acquire) == generation) return;
    // Declared before the section, so released after it: each may be the last
    // owner of a platform installed anew meanwhile, whose destruction runs the
    // handlers it holds and joins its threads.
    std::shared_ptr<const platform::Services> services;
    std::shared_ptr<platform::Device> old;
    std::shared_ptr<platform::Device> device;
    {
        platform::SectionLock lock(mutex_);
        if (followed_.load(std::memory_order_relaxed) == generation) return;
        old = device_.lock();
        if (old) old->removeChangeObserver(observer_);
        device_.reset();
        observer_ = 0;
        services = platform::installedServices();
        device = services ? services->device : nullptr;
        if (device) {
            std::weak_ptr<platform::Device> weak = device;
            observer_ =
                device->addChangeObserver([weak, refresh = refresh_, wanted = change_](platform::DeviceChange change) {
                    if (change != wanted) return;
                    if (auto current = weak.lock()) (*refresh)(current.get());
                });
            device_ = device;
        }
        followed_.store(generation, std::memory_order_release);
    }
    (*refresh_)(device.get());
}

} // namespace orvane

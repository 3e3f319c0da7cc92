#include "OrvaneCommon/DeviceChangeFollower.hpp"

#include "platform/ForkSafeMutex.hpp"
#include "platform/Platform.hpp"

#include <utility>

namespace orvane {

DeviceChangeFollower::DeviceChangeFollower(platform::DeviceChange change, Refresh refresh)
    : change_(change), refresh_(std::make_shared<const Refresh>(std::move(refresh))) {}

DeviceChangeFollower::~DeviceChangeFollower() {
    platform::SectionLock lock(mutex_);
    if (auto device = device_.lock()) device->removeChangeObserver(observer_);
}

void DeviceChangeFollower::follow() {
    const std::uint64_t generation = platform::generation();
    if (followed_.load(std::memory_order_acquire) == generation) return;
    std::shared_ptr<platform::Device> device;
    {
        platform::SectionLock lock(mutex_);
        if (followed_.load(std::memory_order_relaxed) == generation) return;
        if (auto old = device_.lock()) old->removeChangeObserver(observer_);
        device_.reset();
        observer_ = 0;
        const auto services = platform::installedServices();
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

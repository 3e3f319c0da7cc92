#include "OrvaneCommon/BluetoothDispatcher.hpp"

#include <algorithm>

namespace orvane {

void BluetoothDispatcher::addDelegate(std::shared_ptr<CentralManagerDelegate> delegate) {
    if (!delegate) return;
    std::lock_guard lock(mutex_);
    if (std::find(delegates_.begin(), delegates_.end(), delegate) == delegates_.end()) {
        delegates_.push_back(std::move(delegate));
    }
}

void BluetoothDispatcher::removeDelegate(const std::shared_ptr<CentralManagerDelegate>& delegate) {
    std::lock_guard lock(mutex_);
    std::erase(delegates_, delegate);
}

std::size_t BluetoothDispatcher::delegateCount() const {
    std::lock_guard lock(mutex_);
    return delegates_.size();
}

void BluetoothDispatcher::dispatchState(BluetoothState state) {
    std::vector<std::shared_ptr<CentralManagerDelegate>> delegates;
    {
        std::lock_guard lock(mutex_);
        delegates = delegates_;
    }
    for (const auto& delegate : delegates) delegate->centralManagerDidUpdateState(state);
}

} // namespace orvane

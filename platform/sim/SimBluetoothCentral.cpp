/*
 * A scriptable Bluetooth central that holds its delegates as weak_ptrs, so it never keeps one
 * alive; expired entries are pruned whenever removeDelegate or a notification walks the list.
 * setState changes the value under the lock and then calls a snapshot of the live delegates
 * outside it. addDelegate posts the first state to the runner, capturing both sides weakly.
 */
#include "platform/sim/SimBluetoothCentral.hpp"

#include <algorithm>
#include <utility>

namespace platform::sim {

SimBluetoothCentral::SimBluetoothCentral(std::shared_ptr<TaskRunner> runner) : runner_(std::move(runner)) {}

int SimBluetoothCentral::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void SimBluetoothCentral::addDelegate(const std::shared_ptr<BluetoothCentralDelegate>& delegate) {
    if (!delegate) return;
    // The delegates looked at, released after the lock: the last reference
    // to one may be dropped meanwhile, and its destructor is the host's.
    std::vector<std::shared_ptr<BluetoothCentralDelegate>> held;
    {
        std::lock_guard lock(mutex_);
        // any_of stops at the first match, so a delegate already registered under the same pointer
        // is refused with no second entry and no second posted state.
        const bool known = std::any_of(delegates_.begin(), delegates_.end(), [&](const auto& weak) {
            held.push_back(weak.lock());
            return held.back() == delegate;
        });
        if (known) return;
        delegates_.push_back(delegate);
    }
    // If this object is not owned by a shared_ptr, weak_from_this is empty and the posted task
    // does nothing. Otherwise the state is read when the task runs, so a setState in between is
    // what the delegate first sees.
    runner_->post(0, [weak = weak_from_this(), delegate = std::weak_ptr(delegate)] {
        auto self = weak.lock();
        auto target = delegate.lock();
        if (self && target) target->centralDidUpdateState(*self, self->state());
    });
}

void SimBluetoothCentral::removeDelegate(const std::shared_ptr<BluetoothCentralDelegate>& delegate) {
    std::vector<std::shared_ptr<BluetoothCentralDelegate>> held; // released after the lock, as in addDelegate()
    std::lock_guard lock(mutex_);
    std::erase_if(delegates_, [&](const auto& weak) {
        held.push_back(weak.lock());
        // Also drops the entries whose delegate has expired.
        return !held.back() || held.back() == delegate;
    });
}

void SimBluetoothCentral::setState(int state) {
    {
        std::lock_guard lock(mutex_);
        if (state_ == state) return;
        state_ = state;
    }
    // Passes the value just set rather than reading it again.
    for (const auto& delegate : liveDelegates()) delegate->centralDidUpdateState(*this, state);
}

std::size_t SimBluetoothCentral::delegateCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(delegates_.begin(), delegates_.end(), [](const auto& weak) { return !weak.expired(); }));
}

std::vector<std::shared_ptr<BluetoothCentralDelegate>> SimBluetoothCentral::liveDelegates() {
    std::vector<std::shared_ptr<BluetoothCentralDelegate>> live;
    std::lock_guard lock(mutex_);
    std::erase_if(delegates_, [&](const auto& weak) {
        auto held = weak.lock();
        if (!held) return true;
        live.push_back(std::move(held));
        return false;
    });
    return live;
}

} // namespace platform::sim

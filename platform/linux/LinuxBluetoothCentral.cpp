/*
 * Reports the Bluetooth radio's state from sysfs on each call and tells delegates about it on the
 * runner. The first delegate starts a self-rescheduling poll that compares each reading with last_
 * and tells every live delegate of a change. Delegates are held weakly, and the delegate list and
 * polling flag are shared under mutex_.
 */
#include "platform/linux/LinuxBluetoothCentral.hpp"

#include "platform/linux/Sysfs.hpp"

#include <algorithm>
#include <utility>

namespace platform::linuxos {

std::shared_ptr<LinuxBluetoothCentral> LinuxBluetoothCentral::create(Options options) {
    return std::shared_ptr<LinuxBluetoothCentral>(new LinuxBluetoothCentral(std::move(options)));
}

LinuxBluetoothCentral::LinuxBluetoothCentral(Options options) : options_(std::move(options)) {}

// A readable, unblocked radio wins at once, and radios that cannot be read are skipped, so with
// none readable the answer is poweredOn. For example, one blocked radio and one unreadable radio
// give poweredOff.
int LinuxBluetoothCentral::state() const {
    if (sysfs::entries(options_.sysfsRoot / "class" / "bluetooth").empty()) return stateUnsupported;
    bool anyRadio = false;
    for (const auto& radio : sysfs::radiosOfType(options_.sysfsRoot, "bluetooth")) {
        const auto blocked = sysfs::radioBlocked(radio);
        if (!blocked) continue;
        anyRadio = true;
        if (!*blocked) return statePoweredOn;
    }
    return anyRadio ? statePoweredOff : statePoweredOn;
}

void LinuxBluetoothCentral::addDelegate(const std::shared_ptr<BluetoothCentralDelegate>& delegate) {
    if (!delegate || !options_.runner) return;
    bool start = false;
    // The delegates looked at, released after the lock: the last reference
    // to one may be dropped meanwhile, and its destructor is the host's.
    std::vector<std::shared_ptr<BluetoothCentralDelegate>> held;
    {
        std::lock_guard lock(mutex_);
        const bool known = std::any_of(delegates_.begin(), delegates_.end(), [&](const auto& weak) {
            held.push_back(weak.lock());
            return held.back() == delegate;
        });
        if (known) return;
        delegates_.push_back(delegate);
        // Only the call that finds no poll running starts one, and polling_ stays true until a
        // poll finds no live delegate.
        start = !polling_;
        polling_ = true;
    }
    // The first state, and the poll's starting point, are read on the runner,
    // where every later read happens.
    options_.runner->post(0, [weak = weak_from_this(), delegate = std::weak_ptr(delegate), start] {
        auto self = weak.lock();
        if (!self) return;
        const int current = self->state();
        // Only the starting task sets the baseline, so a later delegate's first read cannot hide a
        // change the poll has yet to report.
        if (start) self->last_ = current;
        if (auto target = delegate.lock()) target->centralDidUpdateState(*self, current);
    });
    if (start) schedulePoll();
}

void LinuxBluetoothCentral::removeDelegate(const std::shared_ptr<BluetoothCentralDelegate>& delegate) {
    std::vector<std::shared_ptr<BluetoothCentralDelegate>> held; // released after the lock, as in addDelegate()
    std::lock_guard lock(mutex_);
    // This drops the matching entry and any whose delegate is gone. The poll is not stopped here;
    // it stops at its next run if no live delegate is left.
    std::erase_if(delegates_, [&](const auto& weak) {
        held.push_back(weak.lock());
        return !held.back() || held.back() == delegate;
    });
}

std::vector<std::shared_ptr<BluetoothCentralDelegate>> LinuxBluetoothCentral::liveDelegates() {
    std::vector<std::shared_ptr<BluetoothCentralDelegate>> live;
    std::erase_if(delegates_, [&](const auto& weak) {
        auto held = weak.lock();
        if (!held) return true;
        live.push_back(std::move(held));
        return false;
    });
    return live;
}

void LinuxBluetoothCentral::schedulePoll() {
    options_.runner->post(options_.pollSeconds, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->poll();
    });
}

void LinuxBluetoothCentral::poll() {
    std::vector<std::shared_ptr<BluetoothCentralDelegate>> delegates;
    {
        std::lock_guard lock(mutex_);
        delegates = liveDelegates();
        // With no live delegate the poll ends without rescheduling, and a later addDelegate sees
        // polling_ false and starts a new one.
        if (delegates.empty()) {
            polling_ = false;
            return;
        }
    }
    // The state is read outside the lock and delegates are called from the copy, so a delegate
    // removed meanwhile may still be told once.
    const int current = state();
    if (current != last_) {
        last_ = current;
        for (const auto& delegate : delegates) delegate->centralDidUpdateState(*this, current);
    }
    schedulePoll();
}

} // namespace platform::linuxos

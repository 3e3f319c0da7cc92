/*
 * Fans Bluetooth state changes out to registered delegates. create() attaches a new dispatcher to
 * a radio, whose raw integer callbacks are converted by stateFromRaw() and passed to
 * dispatchState(). dispatchState() copies the delegate list under the mutex and calls each
 * delegate after releasing it, so a delegate added or removed during a dispatch takes effect from
 * the next one, and a removed delegate may still receive the state already in flight.
 */
#include "OrvaneCommon/BluetoothDispatcher.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/Platform.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace orvane {
namespace {
constexpr const char* kLogSource = "common/OrvaneCommon/BluetoothDispatcher";
} // namespace

std::shared_ptr<BluetoothDispatcher> BluetoothDispatcher::create(std::shared_ptr<platform::BluetoothCentral> central) {
    if (!central) {
        // With no central given, falls back to the installed platform's Bluetooth service; either
        // may be absent.
        if (const auto services = platform::installedServices()) central = services->bluetooth;
    }
    auto dispatcher = std::make_shared<BluetoothDispatcher>();
    if (central) {
        central->addDelegate(dispatcher);
    } else {
        // A missing radio is only logged; the dispatcher is still returned.
        GlobalLogger::shared().warning(
            [] { return LogItems{"BluetoothDispatcher - no Bluetooth radio on this platform"}; }, kLogSource,
            "create()", __LINE__);
    }
    return dispatcher;
}

std::optional<BluetoothState> BluetoothDispatcher::stateFromRaw(int state) {
    // Relies on BluetoothState's cases being numbered from 0 in order: 5 becomes poweredOn, while
    // 6 or -1 give none.
    if (state < 0 || state > static_cast<int>(BluetoothState::poweredOn)) return std::nullopt;
    return static_cast<BluetoothState>(state);
}

void BluetoothDispatcher::addDelegate(std::shared_ptr<CentralManagerDelegate> delegate) {
    if (!delegate) return;
    std::lock_guard lock(mutex_);
    // Pointer comparison keeps each delegate in the list at most once.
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
        // The copy lets delegates run unlocked, so they may call addDelegate() or removeDelegate()
        // without deadlock.
        delegates = delegates_;
    }
    for (const auto& delegate : delegates) delegate->centralManagerDidUpdateState(state);
}

void BluetoothDispatcher::centralDidUpdateState(platform::BluetoothCentral& /*central*/, int state) {
    const auto converted = stateFromRaw(state);
    if (!converted) {
        GlobalLogger::shared().debug(
            [state] {
                return LogItems{"BluetoothDispatcher - unknown Bluetooth state ignored: ", std::to_string(state)};
            },
            kLogSource, "centralDidUpdateState(_:state:)", __LINE__);
        return;
    }
    dispatchState(*converted);
}

} // namespace orvane

#pragma once

#include "OrvaneCommon/CentralManagerDelegate.hpp"
#include "platform/BluetoothCentral.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvane {

// Relays Bluetooth state changes to any number of CentralManagerDelegates,
// held strongly and called in the order they were added, on the thread that
// calls dispatchState() (for the platform's radio: the thread the radio
// reports on), without the dispatcher's lock held.
//
// Fed by the platform: create() registers the dispatcher (weakly) as a
// delegate of a BluetoothCentral, whose raw states it converts; a raw state
// outside BluetoothState's six cases is dropped.
// Thread-safe.
class BluetoothDispatcher : public platform::BluetoothCentralDelegate,
                            public std::enable_shared_from_this<BluetoothDispatcher> {
public:
    // A dispatcher fed only through dispatchState().
    BluetoothDispatcher() = default;

    // A dispatcher fed by `central` (none: the installed platform's radio;
    // without one the dispatcher relays only what dispatchState() is given).
    static std::shared_ptr<BluetoothDispatcher> create(std::shared_ptr<platform::BluetoothCentral> central = nullptr);

    // The BluetoothState of raw state `state`; none outside 0 to 5.
    static std::optional<BluetoothState> stateFromRaw(int state);

    // Adding a delegate already added does nothing; removing one not added
    // does nothing.
    void addDelegate(std::shared_ptr<CentralManagerDelegate> delegate);
    void removeDelegate(const std::shared_ptr<CentralManagerDelegate>& delegate);
    std::size_t delegateCount() const;

    // Calls centralManagerDidUpdateState(state) on every delegate.
    void dispatchState(BluetoothState state);

    // platform::BluetoothCentralDelegate: dispatches the converted state.
    void centralDidUpdateState(platform::BluetoothCentral& central, int state) override;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<CentralManagerDelegate>> delegates_; // guarded by mutex_
};

} // namespace orvane

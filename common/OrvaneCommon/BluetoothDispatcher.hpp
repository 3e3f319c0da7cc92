#pragma once

#include "OrvaneCommon/CentralManagerDelegate.hpp"

#include <memory>
#include <mutex>
#include <vector>

namespace orvane {

// Relays Bluetooth state changes to any number of CentralManagerDelegates,
// held strongly and called in the order they were added, on the thread that
// calls dispatchState(), without the dispatcher's lock held.
// Thread-safe.
class BluetoothDispatcher {
public:
    // Adding a delegate already added does nothing; removing one not added
    // does nothing.
    void addDelegate(std::shared_ptr<CentralManagerDelegate> delegate);
    void removeDelegate(const std::shared_ptr<CentralManagerDelegate>& delegate);
    std::size_t delegateCount() const;

    // Calls centralManagerDidUpdateState(state) on every delegate.
    void dispatchState(BluetoothState state);

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<CentralManagerDelegate>> delegates_; // guarded by mutex_
};

} // namespace orvane

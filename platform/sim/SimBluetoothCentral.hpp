#pragma once

#include "platform/BluetoothCentral.hpp"
#include "platform/TaskRunner.hpp"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::sim {

// The simulated Bluetooth radio. Tests script its raw state.
//
// Delivery: a scripted change (setState to another value) reaches every
// delegate synchronously, on the thread that scripts it, in the order they
// were added; setting the present value tells nobody. The first state of a
// new delegate is posted to the runner and read when it runs (the world's
// next runUntilIdle() or advance()).
//
// Until scripted: poweredOn. Thread-safe; delegates are called without the
// service's lock held. REQUIRES: made with std::make_shared, with a runner
// (the world gives one labelled "platform.bluetooth").
class SimBluetoothCentral final : public BluetoothCentral, public std::enable_shared_from_this<SimBluetoothCentral> {
public:
    explicit SimBluetoothCentral(std::shared_ptr<TaskRunner> runner);

    int state() const override;
    void addDelegate(const std::shared_ptr<BluetoothCentralDelegate>& delegate) override;
    void removeDelegate(const std::shared_ptr<BluetoothCentralDelegate>& delegate) override;

    // Scripting: any integer, also one outside the known states (a platform
    // may add states).
    void setState(int state);

    // Delegates still alive.
    std::size_t delegateCount() const;

private:
    std::vector<std::shared_ptr<BluetoothCentralDelegate>> liveDelegates();

    const std::shared_ptr<TaskRunner> runner_;
    mutable std::mutex mutex_;
    // Guarded by mutex_.
    int state_ = statePoweredOn;
    std::vector<std::weak_ptr<BluetoothCentralDelegate>> delegates_;
};

} // namespace platform::sim

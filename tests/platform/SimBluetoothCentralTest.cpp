/*
 * Tests the simulated Bluetooth central's delegate handling. A new delegate is told the starting
 * powered-on state only when queued work runs, and is then told each state change at once. A
 * repeated add or a repeated state produces no second notice, unknown state values pass through
 * unchanged, and delegates are held weakly, so one that is destroyed drops out of the count.
 */
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using platform::BluetoothCentral;

// Records each state it is told, and the central that told it, for the assertions.
class StateRecorder final : public platform::BluetoothCentralDelegate {
public:
    void centralDidUpdateState(BluetoothCentral& central, int state) override {
        states.push_back(state);
        seenFrom = &central;
    }
    std::vector<int> states;
    BluetoothCentral* seenFrom = nullptr;
};

TEST(SimBluetoothCentralTest, ANewDelegateGetsItsFirstStateLaterThenEachChangeAtOnce) {
    platform::sim::World world;
    auto& central = world.bluetooth();
    ASSERT_EQ(world.services()->bluetooth.get(), &central);
    auto recorder = std::make_shared<StateRecorder>();
    central.addDelegate(recorder);
    // The second add of the same delegate is ignored, so it is kept and notified once.
    central.addDelegate(recorder); // kept once, told once
    // The first state is not delivered inside addDelegate; it arrives when runUntilIdle runs the
    // queued work.
    EXPECT_TRUE(recorder->states.empty());
    world.runUntilIdle();
    EXPECT_EQ(recorder->states, std::vector{BluetoothCentral::statePoweredOn});
    EXPECT_EQ(recorder->seenFrom, &central);

    central.setState(BluetoothCentral::statePoweredOff);
    central.setState(BluetoothCentral::statePoweredOff); // no change, nobody told
    central.setState(9);                                 // a state the kit does not know passes as it is
    EXPECT_EQ(recorder->states, (std::vector{BluetoothCentral::statePoweredOn, BluetoothCentral::statePoweredOff, 9}));
    EXPECT_EQ(central.state(), 9);

    // Once removed, the recorder stays at its three states.
    central.removeDelegate(recorder);
    central.setState(BluetoothCentral::statePoweredOn);
    EXPECT_EQ(recorder->states.size(), 3u);
}

TEST(SimBluetoothCentralTest, DelegatesAreHeldWeakly) {
    platform::sim::World world;
    auto& central = world.bluetooth();
    auto recorder = std::make_shared<StateRecorder>();
    central.addDelegate(recorder);
    EXPECT_EQ(central.delegateCount(), 1u);
    // With the only owner gone, the weak reference lapses and the count falls to zero. The queued
    // first state and the later change then reach no delegate.
    recorder.reset();
    EXPECT_EQ(central.delegateCount(), 0u);
    world.runUntilIdle(); // the first state finds nobody
    central.setState(BluetoothCentral::stateResetting);
}

} // namespace

} // namespace ORVANE_UNITY_ID

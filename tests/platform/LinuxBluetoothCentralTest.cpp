// The Linux Bluetooth radio on a fake sysfs tree.
#include "platform/linux/LinuxBluetoothCentral.hpp"
#include "platform/sim/Scheduler.hpp"
#include "support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using platform::BluetoothCentral;
using platform::linuxos::LinuxBluetoothCentral;

// Creates the parent folders first, so a fake sysfs file can sit at any depth; std::ofstream
// truncates by default, so writing the same file again replaces its old value.
void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Keeps every state passed to centralDidUpdateState in the order it came, so a test can compare
// the whole sequence of reported states.
class StateRecorder final : public platform::BluetoothCentralDelegate {
public:
    void centralDidUpdateState(BluetoothCentral&, int state) override { states.push_back(state); }
    std::vector<int> states;
};

class LinuxBluetoothCentralTest : public ::testing::Test {
protected:
    // Points the central at the fake sysfs root with a 5 second poll; tests that only read state()
    // pass no runner, while the poll tests pass a serial runner from the virtual-time scheduler so
    // advance() drives each poll.
    std::shared_ptr<LinuxBluetoothCentral> makeCentral(std::shared_ptr<platform::TaskRunner> runner = nullptr) {
        return LinuxBluetoothCentral::create({.sysfsRoot = sys(), .runner = std::move(runner), .pollSeconds = 5});
    }
    // Nothing exists under this root until a helper writes there, so each test starts with no
    // class/bluetooth folder at all.
    fs::path sys() const { return folder.path() / "sys"; }
    // Writes one rfkill entry's type, soft and hard files with a trailing newline; calling it
    // again with the same name overwrites them, which lets a loop flip one radio in place.
    void radio(const std::string& name, const std::string& type, int soft, int hard) {
        writeText(sys() / "class/rfkill" / name / "type", type + "\n");
        writeText(sys() / "class/rfkill" / name / "soft", std::to_string(soft) + "\n");
        writeText(sys() / "class/rfkill" / name / "hard", std::to_string(hard) + "\n");
    }
    void adapter() { fs::create_directories(sys() / "class/bluetooth/hci0"); }

    testsupport::TemporaryFolder folder{"linux-bluetooth-"};
    // The clock starts at 0 and moves only when the scheduler advances it, so steps such as 4.9
    // then 0.1 land exactly on the 5 second period.
    std::shared_ptr<platform::sim::VirtualClock> clock = std::make_shared<platform::sim::VirtualClock>(0.0);
    platform::sim::Scheduler scheduler{clock};
};

// The same central is asked again after every change to the tree, so the test expects state() to
// read the tree afresh on each call.
TEST_F(LinuxBluetoothCentralTest, TheStateComesFromTheAdaptersAndTheirRadios) {
    const auto central = makeCentral();
    EXPECT_EQ(central->state(), BluetoothCentral::stateUnsupported); // no class/bluetooth at all
    fs::create_directories(sys() / "class/bluetooth");
    EXPECT_EQ(central->state(), BluetoothCentral::stateUnsupported); // no adapter in it
    adapter();
    EXPECT_EQ(central->state(), BluetoothCentral::statePoweredOn); // no radio can switch it off

    radio("rfkill0", "wlan", 1, 0); // another kind of radio decides nothing
    EXPECT_EQ(central->state(), BluetoothCentral::statePoweredOn);
    // Either block flag alone powers the radio off; only soft 0 and hard 0 leave it on. rfkill1 is
    // rewritten in every case, so each case sees only its own flags.
    const struct {
        int soft, hard;
        int state;
    } cases[] = {{1, 0, BluetoothCentral::statePoweredOff},
                 {0, 1, BluetoothCentral::statePoweredOff},
                 {0, 0, BluetoothCentral::statePoweredOn}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.soft) + std::to_string(c.hard));
        radio("rfkill1", "bluetooth", c.soft, c.hard);
        EXPECT_EQ(central->state(), c.state);
    }
    // The last case left rfkill1 at 0,0, so a soft-blocked rfkill2 beside it leaves the state
    // powered on.
    radio("rfkill2", "bluetooth", 1, 0); // one radio of two still on
    EXPECT_EQ(central->state(), BluetoothCentral::statePoweredOn);
}

TEST_F(LinuxBluetoothCentralTest, APollTellsChangesOnlyWhileADelegateIsRegistered) {
    adapter();
    radio("rfkill0", "bluetooth", 0, 0);
    const auto central = makeCentral(scheduler.createSerialRunner("platform.bluetooth"));
    // Creating the central with a runner but no delegate schedules no task.
    EXPECT_EQ(scheduler.pendingTaskCount(), 0u); // no delegate, no poll

    auto recorder = std::make_shared<StateRecorder>();
    central->addDelegate(recorder);
    EXPECT_TRUE(recorder->states.empty()); // never inside addDelegate
    scheduler.runUntilIdle();
    EXPECT_EQ(recorder->states, std::vector{BluetoothCentral::statePoweredOn});

    radio("rfkill0", "bluetooth", 1, 0);
    // The first state came at t=0, so the next poll falls at t=5: 4.9 seconds is not enough, and
    // one more 0.1 reaches it.
    scheduler.advance(4.9);
    EXPECT_EQ(recorder->states.size(), 1u); // not before the poll's period
    scheduler.advance(0.1);
    EXPECT_EQ(recorder->states, (std::vector{BluetoothCentral::statePoweredOn, BluetoothCentral::statePoweredOff}));
    // Fifteen seconds spans three more polls that all see the same powered-off state, and none of
    // them reports anything.
    scheduler.advance(15);
    EXPECT_EQ(recorder->states.size(), 2u); // no change, nothing told
    radio("rfkill0", "bluetooth", 0, 0);
    scheduler.advance(5); // the delegate stays registered from poll to poll
    EXPECT_EQ(recorder->states.back(), BluetoothCentral::statePoweredOn);

    central->removeDelegate(recorder);
    radio("rfkill0", "bluetooth", 1, 0);
    scheduler.advance(5);
    // The third state is the powered-on report from t=15; the block written after removal is never
    // reported.
    EXPECT_EQ(recorder->states.size(), 3u);
    EXPECT_EQ(scheduler.pendingTaskCount(), 0u); // the poll stopped with the last delegate

    // The recorder last heard powered on, but re-adding it reports the current powered-off state,
    // and one poll is pending again.
    central->addDelegate(recorder); // starts again, from the state now
    scheduler.runUntilIdle();
    EXPECT_EQ(recorder->states.back(), BluetoothCentral::statePoweredOff);
    EXPECT_EQ(scheduler.pendingTaskCount(), 1u);
}

TEST_F(LinuxBluetoothCentralTest, ThePollEndsWithTheServiceOrItsLastDelegate) {
    adapter();
    auto central = makeCentral(scheduler.createSerialRunner("platform.bluetooth"));
    auto recorder = std::make_shared<StateRecorder>();
    central->addDelegate(recorder);
    scheduler.runUntilIdle();
    // Destroying the central must stop polling: after the next period passes, no task remains.
    central.reset();
    scheduler.advance(5);
    EXPECT_EQ(scheduler.pendingTaskCount(), 0u);

    central = makeCentral(scheduler.createSerialRunner("platform.bluetooth"));
    central->addDelegate(recorder);
    // Only the test's own pointer is released here, with no removeDelegate call; the test expects
    // the poll to stop after its next period anyway.
    recorder.reset(); // the delegate goes away without being removed
    scheduler.advance(5);
    EXPECT_EQ(scheduler.pendingTaskCount(), 0u);
}

} // namespace

} // namespace ORVANE_UNITY_ID

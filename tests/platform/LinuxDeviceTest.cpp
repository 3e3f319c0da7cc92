// The Linux device on a fake sysfs tree and a fake list of interfaces.
#include "platform/FolderFiles.hpp"
#include "platform/linux/LinuxDevice.hpp"
#include "platform/sim/Scheduler.hpp"
#include "support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using platform::BatteryState;
using platform::NetworkPath;
using platform::linuxos::LinuxDevice;
using platform::linuxos::NetworkInterface;

// Creates parent folders so any sysfs path can be written; the default truncating std::ofstream
// makes a rewrite replace the old contents.
void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

class LinuxDeviceTest : public ::testing::Test {
protected:
    // The interfaces lambda captures this and returns the member list on each call, so a test
    // changes `interfaces` between calls and one device sees each new list; warnings are collected
    // into `warnings` so tests can count them.
    std::shared_ptr<LinuxDevice> makeDevice(std::shared_ptr<platform::TaskRunner> runner = nullptr) {
        return LinuxDevice::create({.files = files,
                                    .sysfsRoot = sys(),
                                    .interfaces = [this] { return interfaces; },
                                    .runner = std::move(runner),
                                    .pollSeconds = 5,
                                    .warn = [this](const std::string& w) { warnings.push_back(w); }});
    }
    fs::path sys() const { return folder.path() / "sys"; }
    // The identifier is stored in a file inside the FolderFiles support folder, which lives under
    // folder/data.
    fs::path identifierFile() const { return files->applicationSupportDirectory() / LinuxDevice::identifierFileName; }
    // Writes only the soft and hard flags with no type file, so these radios carry no type.
    void radio(const std::string& name, int soft, int hard) {
        writeText(sys() / "class/rfkill" / name / "soft", std::to_string(soft) + "\n");
        writeText(sys() / "class/rfkill" / name / "hard", std::to_string(hard) + "\n");
    }

    testsupport::TemporaryFolder folder{"linux-device-"};
    std::shared_ptr<platform::FolderFiles> files = std::make_shared<platform::FolderFiles>(folder.path() / "data");
    std::vector<NetworkInterface> interfaces;
    std::vector<std::string> warnings;
};

// Each makeDevice call stands for a fresh process, so a matching identifier here can only come
// from the file.
TEST_F(LinuxDeviceTest, TheIdentifierIsARandomUuidKeptPrivateAndReadBack) {
    const auto first = makeDevice()->identifierForVendor();
    ASSERT_TRUE(first.has_value());
    // The high four bits of byte 6 hold the UUID version, and 4 marks a random UUID.
    EXPECT_EQ(first->bytes()[6] >> 4, 4); // a random (version 4) UUID
    struct stat info {};
    ASSERT_EQ(::stat(identifierFile().c_str(), &info), 0);
    // Only the permission bits are compared: owner read and write, nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(makeDevice()->identifierForVendor(), first); // a new process reads it back
    EXPECT_TRUE(warnings.empty());

    // Once the file holds text that does not parse, a new identifier must replace it, be written
    // back and be read again by the next device, with exactly one warning.
    writeText(identifierFile(), "not an identifier\n");
    const auto replaced = makeDevice()->identifierForVendor();
    ASSERT_TRUE(replaced.has_value());
    EXPECT_NE(replaced, first);
    EXPECT_EQ(makeDevice()->identifierForVendor(), replaced);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("holds no identifier; a new one replaces it"), std::string::npos);
}

// A folder sits where the identifier file should be, so it cannot be read as a file; the device
// must give no identifier, leave the folder in place and warn once.
TEST_F(LinuxDeviceTest, AnIdentifierFileThatCannotBeReadIsLeftAloneAndGivesNone) {
    fs::create_directories(identifierFile());
    EXPECT_FALSE(makeDevice()->identifierForVendor().has_value());
    EXPECT_TRUE(fs::is_directory(identifierFile()));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("no identifier is given"), std::string::npos);
}

TEST_F(LinuxDeviceTest, TheVersionPassesEveryGateOfTheKit) {
    // A version of at least 14 and no radio access technology are expected on this platform.
    EXPECT_TRUE(makeDevice()->systemVersion().isAtLeast(14));
    EXPECT_FALSE(makeDevice()->radioAccessTechnology().has_value());
}

TEST_F(LinuxDeviceTest, TheBatteryIsTheFirstSystemBatteryOfThePowerSupplies) {
    const auto device = makeDevice();
    EXPECT_FALSE(device->batteryLevel().has_value()); // a desktop: no power_supply at all
    EXPECT_EQ(device->batteryState(), BatteryState::unknown);

    // AC is mains and the mouse battery has scope Device, so both are skipped; BAT0 has no scope
    // file and counts as the system battery.
    const fs::path supplies = sys() / "class/power_supply";
    writeText(supplies / "AC/type", "Mains\n");
    writeText(supplies / "AAA-mouse/type", "Battery\n");
    writeText(supplies / "AAA-mouse/scope", "Device\n");
    writeText(supplies / "AAA-mouse/capacity", "3\n");
    writeText(supplies / "BAT0/type", "Battery\n");
    writeText(supplies / "BAT0/capacity", "57\n");
    // Capacity 57 becomes level 0.57 in every case; only the status text changes, and both "Full"
    // and "Not charging" map to full.
    const struct {
        const char* status;
        BatteryState state;
    } cases[] = {{"Charging", BatteryState::charging},
                 {"Discharging", BatteryState::unplugged},
                 {"Full", BatteryState::full},
                 {"Not charging", BatteryState::full},
                 {"Unknown", BatteryState::unknown}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        writeText(supplies / "BAT0/status", std::string(c.status) + "\n");
        EXPECT_EQ(device->batteryLevel(), 0.57);
        EXPECT_EQ(device->batteryState(), c.state);
    }
    // A capacity that is not a number gives no level rather than zero.
    writeText(supplies / "BAT0/capacity", "lots\n");
    EXPECT_FALSE(device->batteryLevel().has_value());
}

// Airplane mode holds only when every radio is blocked, either soft or hard, and an empty rfkill
// folder does not count as every radio blocked.
TEST_F(LinuxDeviceTest, AirplaneModeIsEveryRadioBlocked) {
    const auto device = makeDevice();
    EXPECT_FALSE(device->isAirplaneModeActive()); // no radio at all
    // rfkill0 is soft-blocked while rfkill1 is clear, so the mode stays off until rfkill1 is
    // hard-blocked too.
    radio("rfkill0", 1, 0);
    radio("rfkill1", 0, 0);
    EXPECT_FALSE(device->isAirplaneModeActive());
    radio("rfkill1", 0, 1);
    EXPECT_TRUE(device->isAirplaneModeActive());
}

// eth0 is type 1 with no uevent, a wired link, and is reported as wifi; wlan0's DEVTYPE=wlan also
// gives wifi; wwan0's DEVTYPE=wwan gives cellular; tun0's type 65534 gives unknown.
TEST_F(LinuxDeviceTest, TheNetworkPathPrefersALocalNetworkToAMobileLink) {
    writeText(sys() / "class/net/eth0/type", "1\n");
    writeText(sys() / "class/net/wlan0/type", "1\n");
    writeText(sys() / "class/net/wlan0/uevent", "DEVTYPE=wlan\nINTERFACE=wlan0\n");
    writeText(sys() / "class/net/wwan0/type", "1\n");
    writeText(sys() / "class/net/wwan0/uevent", "DEVTYPE=wwan\nINTERFACE=wwan0\n");
    writeText(sys() / "class/net/tun0/type", "65534\n");
    // Connected means at least one listed interface is up; among up links a local network beats a
    // mobile one, and a name that climbs out of class/net is never matched and gives unknown.
    const struct {
        const char* name;
        std::vector<NetworkInterface> interfaces;
        bool connected;
        NetworkPath path;
    } cases[] = {
        {"nothing", {}, false, NetworkPath::notReachable},
        {"links down", {{"eth0", false}, {"wwan0", false}}, false, NetworkPath::notReachable},
        {"ethernet", {{"eth0", true}}, true, NetworkPath::wifi},
        {"wi-fi", {{"wlan0", true}}, true, NetworkPath::wifi},
        {"mobile", {{"wwan0", true}, {"eth0", false}}, true, NetworkPath::cellular},
        {"mobile and wi-fi", {{"wwan0", true}, {"wlan0", true}}, true, NetworkPath::wifi},
        {"a tunnel", {{"tun0", true}}, true, NetworkPath::unknown},
        {"a name outside the folder", {{"../../etc", true}}, true, NetworkPath::unknown},
    };
    // One device serves every case; only the `interfaces` member changes, and the lambda hands it
    // over on each call.
    const auto device = makeDevice();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        interfaces = c.interfaces;
        EXPECT_EQ(device->isConnectedToNetwork(), c.connected);
        EXPECT_EQ(device->networkPath(), c.path);
    }
}

// The test builds its own clock and scheduler, so polling runs on virtual time that only moves
// when advance() is called.
TEST_F(LinuxDeviceTest, APollOnTheRunnerTellsEachChangeWhileObserversAreThere) {
    auto clock = std::make_shared<platform::sim::VirtualClock>(0.0);
    platform::sim::Scheduler scheduler(clock);
    const auto device = makeDevice(scheduler.createSerialRunner("platform.device"));
    radio("rfkill0", 0, 0);
    std::vector<platform::DeviceChange> seen;
    const auto id = device->addChangeObserver([&](platform::DeviceChange c) { seen.push_back(c); });

    // The poll at t=5 finds nothing changed since the observer was added, so nothing is reported.
    scheduler.advance(5);
    EXPECT_TRUE(seen.empty());
    radio("rfkill0", 1, 0);
    interfaces = {{"eth0", true}};
    scheduler.advance(4.9);
    EXPECT_TRUE(seen.empty()); // not before the poll's delay
    // Both changes arrive in one poll and are reported in order, airplane mode first: rfkill0 is
    // the only radio, so blocking it turns airplane mode on, and eth0 coming up changes the
    // network.
    scheduler.advance(0.1);
    EXPECT_EQ(seen, (std::vector{platform::DeviceChange::airplaneMode, platform::DeviceChange::network}));

    // Once the last observer is gone, the unblock is never reported and no further poll is left
    // pending.
    device->removeChangeObserver(id);
    radio("rfkill0", 0, 0);
    scheduler.advance(5);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(scheduler.pendingTaskCount(), 0u); // the poll stops with the last observer
}

TEST_F(LinuxDeviceTest, WifiIsOnWhenAWirelessInterfaceHasAnUnblockedRadio) {
    const auto device = makeDevice();
    const fs::path net = sys() / "class/net";
    // Writes the wireless card's own rfkill entry under wlan0/phy80211, separate from the
    // machine-wide class/rfkill entries.
    const auto phyRadio = [&](int soft, int hard) {
        writeText(net / "wlan0/phy80211/rfkill1/soft", std::to_string(soft) + "\n");
        writeText(net / "wlan0/phy80211/rfkill1/hard", std::to_string(hard) + "\n");
    };
    // eth0 has no wireless folder, so it is not a wireless interface and Wi-Fi is off.
    writeText(net / "eth0/type", "1\n");
    EXPECT_FALSE(device->isWifiEnabled()); // no wireless interface
    // A wireless folder marks wlan0 as wireless; with no rfkill entry anywhere, nothing can block
    // it, so Wi-Fi is on.
    fs::create_directories(net / "wlan0/wireless");
    EXPECT_TRUE(device->isWifiEnabled()); // nothing can switch its radio off

    // Without a radio of its own, the machine's Wi-Fi radios stand for it;
    // others (Bluetooth) do not.
    radio("rfkill0", 1, 0);
    // rfkill0 is typed wlan and blocked, so it blocks wlan0; rfkill2 is typed bluetooth, so its
    // clear flags do not count.
    writeText(sys() / "class/rfkill/rfkill0/type", "wlan\n");
    radio("rfkill2", 0, 0);
    writeText(sys() / "class/rfkill/rfkill2/type", "bluetooth\n");
    EXPECT_FALSE(device->isWifiEnabled());

    // Its own radio decides, whatever the others say.
    const struct {
        int soft, hard;
        bool on;
    } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.soft) + std::to_string(c.hard));
        phyRadio(c.soft, c.hard);
        EXPECT_EQ(device->isWifiEnabled(), c.on);
    }
    // The last case left wlan0's own radio hard-blocked, so Wi-Fi stays off until rfkill0, the
    // radio that wlan1 falls back on, is unblocked.
    fs::create_directories(net / "wlan1/wireless"); // a second card, behind the blocked rfkill0
    EXPECT_FALSE(device->isWifiEnabled());
    radio("rfkill0", 0, 0);
    EXPECT_TRUE(device->isWifiEnabled());
}

} // namespace

} // namespace ORVANE_UNITY_ID

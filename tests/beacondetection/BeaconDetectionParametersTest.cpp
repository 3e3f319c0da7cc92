/*
 * Tests how the beacon detection parameter types get their values. Explicit arguments come first;
 * arguments passed as nullopt or null are read from the Info.plist in the resource directory the
 * simulated files name for OrvaneBeaconDetection. Built-in defaults apply when that list is
 * missing or an entry has the wrong type. The fixture writes a property list body into a per-test
 * folder and points the bundle at it. The tests cover the shipped list, the convenience
 * constructors, per-field reading and the warnings for wrong types.
 */
#include "BeaconTestSupport.hpp"

#include "OrvaneBeaconDetection/parameterupdater/BackgroundConsumerParameters.hpp"
#include "OrvaneBeaconDetection/parameterupdater/BeaconDetectionParameters.hpp"
#include "OrvaneBeaconDetection/parameterupdater/BeaconsToMonitorParameters.hpp"
#include "OrvaneBeaconDetection/parameterupdater/RangingManagerBgFgParameters.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/linux/LinuxServices.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using namespace beacontest;
using orvane::BackgroundConsumerParameters;
using orvane::BeaconDetectionParameters;
using orvane::BeaconsToMonitorParameters;
using orvane::RangingManagerBgFgParameters;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

class ParametersTest : public ::testing::Test {
protected:
    // Points the library's bundle at a folder of the test holding `body` as
    // the dictionary of its Info.plist (no file when body is empty).
    void bundleWith(const std::string& body) {
        const fs::path folder = world.files().root() / "TestBundle";
        fs::create_directories(folder);
        // The old list is removed first, so an empty body leaves the folder with no Info.plist
        // rather than the previous one.
        fs::remove(folder / "Info.plist");
        if (!body.empty()) {
            std::ofstream(folder / "Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                    "<plist version=\"1.0\"><dict>"
                                                 << body << "</dict></plist>\n";
        }
        world.files().setBundleResourceDirectory("OrvaneBeaconDetection", folder);
    }

    // The built-in values: list size 3, both delays 3 s, and scanning on in foreground and
    // background.
    static void expectBuiltInDefaults(const BeaconDetectionParameters& p) {
        EXPECT_EQ(p.beaconsToMonitorParameter()->listSize(), 3);
        EXPECT_EQ(p.backgroundConsumerParameter()->securityDelayBeforeDispatching(), 3.0);
        EXPECT_EQ(p.backgroundConsumerParameter()->maxDelayToWaitBeforeStoppingRanging(), 3.0);
        EXPECT_TRUE(p.rangingManagerParameters()->isScanInForegroundEnabled());
        EXPECT_TRUE(p.rangingManagerParameters()->isScanInBackgroundEnabled());
    }

    platform::sim::World world;
};

TEST_F(ParametersTest, TheShippedPropertyListHoldsTheDefaults) {
    world.files().useShippedBundleResources();
    // Passing nullopt for the UUIDs and null for each part makes every value come from the shipped
    // list, which names no UUIDs.
    BeaconDetectionParameters fromBundle(std::nullopt, nullptr, nullptr, nullptr);
    EXPECT_TRUE(fromBundle.uuids().empty());
    expectBuiltInDefaults(fromBundle);

    // The Linux platform finds the same list.
    const fs::path data = world.files().root() / "linux";
    // Default Linux services under a data folder in the test's file root also expose an Info.plist
    // in the same bundle's resource directory.
    auto services = platform::linuxos::makeDefaultServices(data);
    EXPECT_TRUE(fs::is_regular_file(services->files->bundleResourceDirectory("OrvaneBeaconDetection") / "Info.plist"));
}

TEST_F(ParametersTest, ConvenienceConstructorsUseTheirBuiltInValues) {
    // This list sets list size 9 and turns foreground scanning off, yet neither convenience
    // constructor reads it.
    bundleWith("<key>listSize</key><integer>9</integer><key>scanInForeground</key><false/>");
    BeaconDetectionParameters one(Strings{kUuidA});
    EXPECT_EQ(one.uuids(), Strings{kUuidA});
    expectBuiltInDefaults(one);

    BeaconDetectionParameters three(Strings{kUuidB}, 1.5, std::make_shared<RangingManagerBgFgParameters>(false, true));
    EXPECT_EQ(three.uuids(), Strings{kUuidB});
    EXPECT_EQ(three.beaconsToMonitorParameter()->listSize(), 3);
    EXPECT_EQ(three.backgroundConsumerParameter()->securityDelayBeforeDispatching(), 1.5);
    // The security delay is the given 1.5, but the maximum delay before stopping ranging keeps its
    // built-in 3 s.
    EXPECT_EQ(three.backgroundConsumerParameter()->maxDelayToWaitBeforeStoppingRanging(), 3.0);
    EXPECT_FALSE(three.rangingManagerParameters()->scanInForeground());
    EXPECT_TRUE(three.rangingManagerParameters()->scanInBackground());
}

TEST_F(ParametersTest, AbsentArgumentsAreReadFromTheBundlePropertyList) {
    bundleWith("<key>uuids</key><array><string>" + kUuidA + "</string><string>" + kUuidC +
               "</string></array>"
               "<key>listSize</key><integer>5</integer>"
               "<key>securityDelayBeforeDispatching</key><integer>2</integer>"
               "<key>maxDelayToWaitBeforeStoppingRanging</key><real>4.5</real>"
               "<key>scanInForeground</key><false/><key>scanInBackground</key><true/>");
    // Each parameter type reads only the arguments given as nullopt. listSize comes from the list
    // unless 7 is passed. In the consumer, the integer entry 2 is read as 2.0, while the passed
    // 1.0 wins for the other delay.
    EXPECT_EQ(BeaconsToMonitorParameters(std::nullopt).listSize(), 5);
    EXPECT_EQ(BeaconsToMonitorParameters(7).listSize(), 7);
    BackgroundConsumerParameters consumer(std::nullopt, 1.0);
    EXPECT_EQ(consumer.securityDelayBeforeDispatching(), 2.0);
    EXPECT_EQ(consumer.maxDelayToWaitBeforeStoppingRanging(), 1.0);
    EXPECT_EQ(BackgroundConsumerParameters(0.5, std::nullopt).maxDelayToWaitBeforeStoppingRanging(), 4.5);
    // scanInForeground is read as false from the list, and scanInBackground is the passed false.
    RangingManagerBgFgParameters ranging(std::nullopt, false);
    EXPECT_FALSE(ranging.scanInForeground());
    EXPECT_FALSE(ranging.scanInBackground());
    EXPECT_TRUE(RangingManagerBgFgParameters(true, std::nullopt).scanInBackground());

    EXPECT_EQ(BeaconDetectionParameters(std::nullopt).uuids(), (Strings{kUuidA, kUuidC}));
    // With every part null, the composite builds each part from the list.
    BeaconDetectionParameters all(std::nullopt, nullptr, nullptr, nullptr);
    EXPECT_EQ(all.beaconsToMonitorParameter()->listSize(), 5);
    EXPECT_FALSE(all.rangingManagerParameters()->scanInForeground());
}

TEST_F(ParametersTest, AMissingListOrValuesOfAnotherTypeFallBackWithoutStopping) {
    testsupport::ScopedLogCapture capture;
    bundleWith("");
    BeaconDetectionParameters missing(std::nullopt, nullptr, nullptr, nullptr);
    EXPECT_TRUE(missing.uuids().empty());
    expectBuiltInDefaults(missing);

    // Dropping the lines logged while reading the missing list keeps the counts below to the
    // wrong-type case.
    capture.sink().clear();
    // Every entry has the wrong type. An integer inside the UUID array makes the whole UUID list
    // fall back to empty, and integer 0 is not taken as a boolean.
    bundleWith("<key>uuids</key><array><string>" + kUuidA +
               "</string><integer>1</integer></array>"
               "<key>listSize</key><string>5</string>"
               "<key>securityDelayBeforeDispatching</key><true/>"
               "<key>maxDelayToWaitBeforeStoppingRanging</key><string>4</string>"
               "<key>scanInForeground</key><integer>0</integer>"
               "<key>scanInBackground</key><array/>");
    BeaconDetectionParameters wrong(std::nullopt, nullptr, nullptr, nullptr);
    EXPECT_TRUE(wrong.uuids().empty());
    expectBuiltInDefaults(wrong);
    auto warnings = capture->matching("beacon detection property list: ");
    // There are six warnings, one per key, each from the property-list reader's file. The listSize
    // warning is logged exactly once, under the integer reader's function name.
    EXPECT_EQ(warnings.size(), 6u);
    for (const auto& w : warnings) {
        EXPECT_EQ(w.level, orvane::LogLevel::warning);
        EXPECT_EQ(w.file, "beacondetection/OrvaneBeaconDetection/parameterupdater/ParameterPropertyList");
    }
    EXPECT_EQ(countMessages(*capture, "beacon detection property list: \"listSize\" is not an integer - the default "
                                      "value is used"),
              1u);
    EXPECT_EQ(capture->matching("\"listSize\" is not an integer").at(0).function, "integer(_:)");
}

} // namespace

} // namespace ORVANE_UNITY_ID

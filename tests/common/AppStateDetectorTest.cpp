/*
 * Checks that AppStateDetector relays state changes to registered delegates in registration order,
 * keeps a delegate registered twice only once, skips a relay that repeats the current state, and
 * holds delegates weakly so a released one is no longer called. Recorder writes "name fg" or "name
 * bg" into one shared log, so the order across delegates can be compared.
 */
#include "OrvaneCommon/AppStateDetector.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

struct Recorder : orvane::AppStateDelegate {
    Recorder(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    void onAppInForeground() override { log.push_back(name + " fg"); }
    void onAppInBackground() override { log.push_back(name + " bg"); }
    std::vector<std::string>& log;
    std::string name;
};

TEST(AppStateDetectorTest, RelaysThatChangeTheStateReachEveryLiveDelegateInOrder) {
    orvane::AppStateDetector detector;
    std::vector<std::string> log;
    auto a = std::make_shared<Recorder>(log, "a");
    auto b = std::make_shared<Recorder>(log, "b");
    // No state is known before the first relay.
    EXPECT_FALSE(detector.isInForeground().has_value());
    detector.registerAppStateDelegate(a);
    detector.registerAppStateDelegate(b);
    detector.registerAppStateDelegate(a); // kept once

    detector.applicationDidEnterBackground(); // the first relay always tells
    detector.applicationDidEnterBackground(); // a repeat tells nobody
    detector.applicationDidBecomeActive();
    EXPECT_EQ(log, (std::vector<std::string>{"a bg", "b bg", "a fg", "b fg"}));
    EXPECT_EQ(detector.isInForeground(), true);

    log.clear();
    b.reset(); // held weakly
    detector.applicationDidEnterBackground();
    EXPECT_EQ(log, (std::vector<std::string>{"a bg"}));
}

} // namespace

} // namespace ORVANE_UNITY_ID

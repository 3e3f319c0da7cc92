/*
 * Checks the lines that the host's text account writes about analytics records, by playing
 * scenarios given inline or loaded from the scenario directory. play() parses a scenario, runs a
 * HostApp on it and returns what the app wrote. The first test searches that output for the
 * fragments each case expects. The second runs each scenario through hosttest::run with and
 * without --verbose and compares the two outputs.
 */
#include "HostTestSupport.hpp"

#include "host/HostApp.hpp"
#include "host/ScenarioLoader.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

// The text account of a scenario given as text.
std::string play(const std::string& text, bool verbose = false) {
    // A failed parse is reported with its error, and the case then sees an empty account, so each
    // of its fragment searches fails as well.
    const auto loaded = host::ScenarioLoader::parse(text, "test", ".");
    EXPECT_TRUE(loaded.scenario) << loaded.error;
    if (!loaded.scenario) return {};
    std::ostringstream out;
    host::HostApp::Options options;
    options.verbose = verbose;
    host::HostApp app(*loaded.scenario, out, options);
    app.run();
    return out.str();
}

// What the analytics side's lines say on each road a record takes: handed by
// the app or by a generator, dropped, stored, waiting for an upload or for
// the gate.
TEST(AnalyticsHostTest, EachRoadOfARecordIsToldInTheDefaultAccount) {
    // A settings document the kit accepts: maxLogs 3, and maxTime 20000 ms, which the lines show
    // as 20.0 s.
    const std::string settled = R"({"analytics": {"network": "ALL", "maxLogs": 3, "maxTime": 20000}})";
    struct Case {
        const char* name;
        std::string scenario;
        std::vector<std::string> shown;
    };
    // Each case lists fragments of lines; the timestamps in them come from the scenario's "at"
    // values, printed as "[%9.3f] ".
    const std::vector<Case> cases{
        {"records before the opt-in answers wait in memory",
         R"({"settings": {"analytics": {"settings": )" + settled + R"(}},
             "catalogue": {"places": []},
             "timeline": [{"at": 1, "type": "logRecord", "kind": "CONTEXT", "count": 3},
                          {"at": 2, "type": "optin", "optin": "userData", "accepted": true}]})",
         {"records handed 3, dropped 0, stored 0, uploaded 0 in 0 batches, failed 0 in 0 uploads, trimmed 0; "
          "left 0 stored and 3 waiting in memory"}},
        {"the device-status generators hand their records to the kit, which drops those the server disables",
         R"({"settings": {"deviceStatusLogs": true,
                          "analytics": {"settings": {"analytics": {"network": "ALL", "maxLogs": 3, "maxTime": 20000,
                                                                   "disabledLogTypes": ["BLE_STATUS"]}}}},
             "catalogue": {"places": []},
             "timeline": [{"at": 1, "type": "optin", "optin": "userData", "accepted": true},
                          {"at": 1, "type": "optin", "optin": "deviceStatus", "accepted": true},
                          {"at": 30, "type": "bluetooth", "state": "poweredOff"},
                          {"at": 31, "type": "wifi", "on": false},
                          {"at": 32, "type": "background"}]})",
         {"[    1.000] analytics dropped a record: logs - rejected because server do not accept for log type "
          "BLE_STATUS\n",
          "[    1.000] analytics stored 4 records (1 LOCATION_STATUS, 1 MOTION_STATUS, 1 NOTIFICATION_STATUS, 1 "
          "WIFI_STATUS), rows 1 to 4; 4 pending; the kit uploads on its own at the next record stored, once the "
          "upload window opens at 20.0 s (maxTime 20.0 s)\n",
          "[   30.000] analytics dropped a record: logs - rejected because server do not accept for log type "
          "BLE_STATUS\n",
          "[   32.000] analytics stored 1 record (1 WIFI_STATUS), row 5; 5 pending\n"
          "[   32.000] analytics uploading 5 records, rows 1 to 5\n",
          "records handed 7, dropped 2, stored 5, uploaded 5 in 1 batch,"}},
        {"a refused settings document and a refused opt-in",
         R"({"settings": {"analytics": {"settings": {"analytics": {"maxLogs": 3}}}},
             "catalogue": {"places": []},
             "timeline": [{"at": 1, "type": "logRecord", "kind": "VISIT"},
                          {"at": 1, "type": "logRecord", "kind": "REDIRECT"},
                          {"at": 2, "type": "optin", "optin": "userData", "accepted": false},
                          {"at": 2, "type": "optin", "optin": "deviceStatus", "accepted": true},
                          {"at": 3, "type": "analyticsSettings", "settings": )" +
             settled + R"(}]})",
         {"[    0.000] analytics settings refused: impossible to decode data - analytics: the key \"network\" is "
          "missing\n",
          "[    3.000] analytics dropped a record: logs - rejected because optins are not accepted for log type "
          "VISIT\n",
          "[    3.000] analytics stored 1 record (1 REDIRECT), row 1; 1 pending; the kit uploads on its own at 3 "
          "pending, once the upload window opens at 23.0 s (maxTime 20.0 s)\n",
          "records handed 2, dropped 1, stored 1,"}},
        {"the network goes down",
         R"({"settings": {"analytics": {"settings": )" + settled + R"(, "waitForOptins": false}},
             "catalogue": {"places": []},
             "timeline": [{"at": 1, "type": "uploadFailure", "duration": 30}]})",
         {"[    1.000] world     the network to the analytics server is down for 30.0 s\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string account = play(c.scenario);
        // Fragments are searched for, not matched as whole output, so a case names only the lines
        // that prove its road.
        for (const auto& text : c.shown) EXPECT_NE(account.find(text), std::string::npos) << text << "\n" << account;
        // Without --verbose, no line of the kit's debug log appears.
        EXPECT_EQ(account.find("] log "), std::string::npos) << "the kit's debug lines stay out";
    }
}

// --verbose adds the kit's debug lines and nothing else: the refusals it
// shows are the default account's, once each.
TEST(AnalyticsHostTest, VerboseAddsTheKitsDebugLinesOnly) {
    for (const std::string name : {"analytics-upload", "status-and-motion-upload"}) {
        SCOPED_TRACE(name);
        // ORVANE_HOST_SCENARIOS is a macro naming the directory of scenario files.
        const std::string file = std::string(ORVANE_HOST_SCENARIOS) + "/" + name + ".json";
        const auto plain = hosttest::run({file});
        const auto verbose = hosttest::run({"--verbose", file});
        // Both runs must exit with 0; otherwise the standard error text is shown.
        ASSERT_EQ(plain.code, 0) << plain.err;
        ASSERT_EQ(verbose.code, 0) << verbose.err;
        std::string withoutDebug;
        std::size_t debug = 0;
        for (const auto& line : hosttest::lines(verbose.out)) {
            // The stamp's closing bracket sits at index 10, so a debug line has its tag right
            // there; such lines are counted and left out.
            if (line.find("] log       DEBUG ") == 10) {
                ++debug;
                continue;
            }
            withoutDebug += line + "\n";
        }
        EXPECT_GT(debug, 0u);
        // With its debug lines removed, the verbose output must equal the plain one exactly, so
        // --verbose adds nothing else.
        EXPECT_EQ(withoutDebug, plain.out);
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID

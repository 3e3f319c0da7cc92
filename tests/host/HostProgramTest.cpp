/*
 * Checks the built host program from the outside: its exit codes, every scenario shipped beside
 * it, the scenario it prints and the account lines quoted in the READMEs. Most tests run the
 * program through hosttest::run, which returns the exit code and both outputs; exitCodeOf goes
 * through the shell and keeps only the code. One test calls host::HostCommand::run directly with
 * an output stream already in error. Scenario files are written to the temp directory with the
 * process id in their names, so parallel test processes do not collide. Each file is removed right
 * after its run, before any assertion can return early.
 */
#include "HostTestSupport.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;

// Both outputs are discarded; a command ended by a signal yields -1, so it never matches an
// expected exit code.
int exitCodeOf(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes make the shell take a path with spaces or other special characters as one word.
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

TEST(HostProgramTest, TheProgramAnswersWithItsExitCodes) {
    const std::string program = quoted(ORVANE_HOST_BINARY);
    // With no arguments the built-in scenario plays; an unknown option exits with 2.
    EXPECT_EQ(exitCodeOf(program), 0);
    EXPECT_EQ(exitCodeOf(program + " --json"), 0);
    EXPECT_EQ(exitCodeOf(program + " --bogus"), 2);

    const fs::path bad = fs::temp_directory_path() / ("orvane-host-bad-" + std::to_string(::getpid()) + ".json");
    std::ofstream(bad) << R"({"catalogue": {"places": []}, "timeline": [{"at": 1, "type": "jump"}]})";
    // A file that is valid JSON but has an event type the loader rejects exits with 2, the same
    // code as a bad option.
    EXPECT_EQ(exitCodeOf(program + " " + quoted(bad.string())), 2);
    fs::remove(bad);
}

// Every scenario shipped beside the program plays to the end, and each leaves
// no background task open.
TEST(HostProgramTest, TheShippedScenariosPlay) {
    // What each scenario must show, beyond a clean run.
    const std::map<std::string, std::vector<std::string>> expected{
        {"foreground-network-outage.json", {"network error -1009", "contents  to foreground consumers: coffee-refill"}},
        {"backoff-escalation.json",
         {"held back 5.0 s more", "held back 31.0 s more", "[   40.600] contents  to foreground"}},
        {"background-limits.json",
         {"synchro   done", "expired #2 \"orvane.BeaconDetection.bgTask\"", "not reported: the region is not monitored",
          "monitoring started: beacon region of Coffee bar"}},
        {"campaign-caps.json",
         {"[    1.500] notif     delivered coffee-harbour",
          "refused coffee-station \"Coffee of the week at the station\" by the filter coolDownTimer",
          "[   91.500] notif     delivered coffee-market",
          "refused coffee-park \"Coffee of the week in the park\" by the filter campaignSpamMax",
          "[  235.000] notif     cancelled bakery-bread", "[  301.000] notif     finalised coffee-harbour"}},
        {"in-app-actions.json",
         {"[    5.100] inapp     offered shoes-welcome \"Welcome: new season in store\": shown",
          "[   19.100] inapp     asked to take down shoes-welcome \"Welcome: new season in store\" (its condition no "
          "longer holds): taken down",
          "[   19.100] inapp     offered shoes-loyalty \"Join the loyalty club\": shown",
          "[   25.000] inapp     the user finishes shoes-loyalty",
          "in-app actions offered 2, shown 2, taken down 1, finished 1"}},
        {"analytics-upload.json",
         {"[    0.000] analytics settings refused: impossible to decode data - analytics: the key \"maxTime\" is "
          "missing",
          "[    9.000] analytics dropped a record: logs - rejected because optins are not accepted for log type "
          "WIFI_STATUS",
          "[    9.000] analytics stored 2 records (2 REDIRECT), rows 1 to 2; 2 pending; the kit uploads on its own at "
          "5 pending, once the upload window opens at 15.0 s (maxTime 10.0 s)",
          "[   20.300] analytics uploaded a batch of 6 records; 0 pending",
          "[   31.500] analytics uploading 5 records, rows 7 to 11",
          "[   70.300] analytics trimmed 100 records of the oldest; 2900 left",
          "records handed 3013, dropped 1, stored 3012, uploaded 411 in 4 batches"}},
        {"notification-redirect.json",
         {"[   20.000] analytics stored 1 record (1 REDIRECT), row 1; 1 pending",
          "[   20.300] analytics uploaded a batch of 1 record; 0 pending",
          "records handed 1, dropped 0, stored 1, uploaded 1 in 1 batch,"}},
        {"status-and-motion-upload.json",
         {"[    2.000] analytics dropped a record: logs - rejected because server do not accept for log type "
          "MOTION_STATUS",
          "[    2.000] analytics stored 4 records (1 BLE_STATUS, 1 LOCATION_STATUS, 1 NOTIFICATION_STATUS, 1 "
          "WIFI_STATUS), rows 1 to 4",
          "[   10.300] analytics uploaded a batch of 5 records; 0 pending",
          "[  600.000] analysis  motion analysis DYNAMIC from 40.0 to 110.0 s: 2 locations, 1 nearby place, 0 app "
          "states, 1 motion state\n[  600.000] task      ended #4 \"vaylo.motion.analysis\"\n[  600.000] analytics "
          "stored 1 record (1 MOTION_ANALYSIS), row 7; 2 pending",
          "[ 4000.000] analytics uploading 4 records, rows 6 to 9",
          "records handed 12, dropped 1, stored 11, uploaded 9 in 2 batches"}},
        {"images-and-speech.json",
         {"[    0.900] notif     scheduled bakery-bread \"Fresh bread at noon\", due in 1.0 s, with image "
          "https://example.com/img/bread.png",
          "download failed for the following place: books-sale \"Paperbacks three for two\": bad input: the "
          "download is not an image",
          "[   20.700] notif     scheduled books-sale \"Paperbacks three for two\", due in 1.0 s\n",
          "download failed for the following place: florist-tulips \"Tulips are in\": download of "
          "https://example.com/img/tulips.png timed out: no connection within the connect limit",
          "[   50.500] notif     scheduled florist-tulips \"Tulips are in\", due in 1.0 s\n",
          "[    0.900] speech    spoken \"Fresh bread comes out of the oven at noon.\" (rate 0.4, pitch 1.2)",
          "[   91.500] speech    spoken \"Show this screen at the till: your fifth coffee is free.\" (rate 0.4, "
          "pitch 1.2)"}},
        {"device-status.json",
         {"[    0.000] devstatus record WIFI_STATUS {\"wifiStatus\":true}",
          "[    5.000] app       to the background\n[   10.000] world",
          "[   15.000] devstatus record LOCATION_STATUS {\"locationStatus\":\"authorizedWhenInUse\","
          "\"accuracyStatus\":\"fullAccuracy\",\"isServiceEnabled\":false}\n[   15.000] devstatus upload asked",
          "[   25.000] devstatus record NOTIFICATION_STATUS {\"notificationStatus\":\"denied\"}",
          "[   30.000] devstatus record BLE_STATUS {\"bluetoothState\":\"enabled\"}"}},
    };
    // The kit's error lines that a scenario shows on purpose.
    const std::set<std::string> warns{"images-and-speech.json", "analytics-upload.json"};
    // Only .json files are counted, so the final check fails if an entry here names a scenario no
    // longer shipped.
    std::size_t played = 0;
    for (const auto& entry : fs::directory_iterator(ORVANE_HOST_SCENARIOS)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(name);
        ++played;
        const auto result = hosttest::run({entry.path().string()});
        ASSERT_EQ(result.code, 0) << result.err;
        // The summary line must report no background task left open and no task ended without
        // being begun.
        EXPECT_NE(result.out.find("still open 0;"), std::string::npos);
        EXPECT_EQ(result.out.find("stray end"), std::string::npos);
        if (!warns.contains(name)) {
            // Account lines of kind log hold the kit's warnings; only scenarios listed in warns
            // may show them.
            EXPECT_EQ(result.out.find("] log "), std::string::npos) << "the kit warned";
        }
        auto it = expected.find(name);
        // A shipped scenario with no entry here stops the test, so each new file must state what
        // it shows.
        ASSERT_NE(it, expected.end()) << "a new scenario: say here what it shows";
        // Some expected texts span several lines joined by \n, which also checks that those
        // account lines are adjacent.
        for (const auto& text : it->second) EXPECT_NE(result.out.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(played, expected.size());
}

// The built-in scenario printed by --print-scenario is a valid scenario file.
TEST(HostProgramTest, ThePrintedScenarioReadsBack) {
    const auto printed = hosttest::run({"--print-scenario"});
    ASSERT_EQ(printed.code, 0);
    const fs::path file = fs::temp_directory_path() / ("orvane-host-printed-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << printed.out;
    const auto fromFile = hosttest::run({file.string()});
    const auto builtIn = hosttest::run({});
    fs::remove(file);
    ASSERT_EQ(fromFile.code, 0) << fromFile.err;
    // The same account, but for the source named in the first line.
    const auto a = hosttest::lines(fromFile.out);
    const auto b = hosttest::lines(builtIn.out);
    ASSERT_EQ(a.size(), b.size());
    // Index 0 is skipped: the first line names where the scenario came from, a file path or the
    // built-in one.
    for (std::size_t i = 1; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]);
}

// An account that cannot be written whole is a failure, not a success.
TEST(HostProgramTest, AnOutputThatCannotBeWrittenExitsOne) {
    // Even --help must report a failure when its text cannot be written.
    for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"--print-scenario"}, {"--help"}}) {
        SCOPED_TRACE(arguments.empty() ? "(built-in)" : arguments.front());
        std::ostringstream out, err;
        // With badbit set up front every write to out fails at once, before any text is accepted.
        out.setstate(std::ios::badbit);
        EXPECT_EQ(host::HostCommand::run(arguments, out, err), host::HostCommand::kRuntimeFailure);
        // No system error reason follows, unlike a failing descriptor, whose message ends with the
        // reason.
        EXPECT_EQ(err.str(), "orvane-host: failure while running: cannot write the output\n");
    }
}

// The scenario the repository's README gives to start from plays as it says:
// its one content, in a campaign, is notified and delivered.
TEST(HostProgramTest, TheReadmeScenarioDeliversItsNotification) {
    std::ifstream in(fs::path(ORVANE_SOURCE_DIR) / "README.md");
    ASSERT_TRUE(in);
    std::stringstream readme;
    readme << in.rdbuf();
    const std::string text = readme.str();
    // The scenario is the ```json block that holds the "My day" name: begin is the last opening
    // fence before the name, end the first closing fence after it.
    const auto name = text.find(R"("name": "My day")");
    ASSERT_NE(name, std::string::npos);
    const std::string fence = "```json\n";
    const auto begin = text.rfind(fence, name);
    const auto end = text.find("```", name);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);

    const fs::path scenario = fs::temp_directory_path() / ("orvane-my-day-" + std::to_string(::getpid()) + ".json");
    // Only the text between the fences is written, without the fence lines themselves.
    std::ofstream(scenario) << text.substr(begin + fence.size(), end - begin - fence.size());
    const auto result = hosttest::run({scenario.string()});
    fs::remove(scenario);
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find(R"(notif     delivered welcome "Welcome!")"), std::string::npos) << result.out;
    // The scenario's one content must be delivered and never refused by a filter.
    EXPECT_EQ(result.out.find("notif     refused"), std::string::npos) << result.out;
}

// Every account line quoted in the READMEs (the program's and the
// repository's) is written by the built-in scenario or by a shipped one.
TEST(HostProgramTest, TheReadmeSamplesAreRealOutput) {
    const auto account = hosttest::run({});
    ASSERT_EQ(account.code, 0);
    // The built-in account and each shipped scenario's account are joined into one text to search.
    std::string written = account.out;
    for (const auto& entry : fs::directory_iterator(ORVANE_HOST_SCENARIOS)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".json") continue;
        const auto result = hosttest::run({entry.path().string()});
        ASSERT_EQ(result.code, 0) << name;
        written += result.out;
    }
    const fs::path root(ORVANE_SOURCE_DIR);
    // The minimum counts make a README whose lines stop matching the pattern fail instead of
    // passing with nothing checked.
    for (const auto& [readme, atLeast] :
         {std::pair{root / "examples/host/README.md", 20u}, std::pair{root / "README.md", 10u}}) {
        SCOPED_TRACE(readme.string());
        std::ifstream in(readme);
        ASSERT_TRUE(in);
        std::size_t checked = 0;
        for (std::string line; std::getline(in, line);) {
            // An account line starts with "[ " and has "] " at index 10, closing the 11-character
            // stamp such as "[   24.400]"; a time of 10000 s or more prints as "[10000.000]" and
            // is skipped.
            if (line.rfind("[ ", 0) != 0 || line.find("] ") != 10) continue; // an account line
            ++checked;
            // Appending \n means the quoted line must end exactly where an account line ends, not
            // merely appear inside a longer one.
            EXPECT_NE(written.find(line + "\n"), std::string::npos) << line;
        }
        EXPECT_GE(checked, atLeast);
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID

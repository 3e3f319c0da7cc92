/*
 * Plays the host program's built-in scenario once with --json and checks the account it writes:
 * one JSON object per line, each with a time t, a kind and a message. The fixture runs the program
 * in SetUpTestSuite and keeps the raw run and its parsed lines in static members. Every test
 * therefore reads the same account without playing it again. Each test filters the lines by kind
 * with ofKind and compares ids, times and statuses with the scenario's known sequence. The last
 * test plays the scenario again without --json and checks that the text account matches the JSON
 * one line for line.
 */
#include "HostTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using hosttest::jsonLines;
using hosttest::ofKind;
using json = nlohmann::json;
using Strings = std::vector<std::string>;

// Beacon ids in the built-in scenario are this string followed by two dot-separated numbers, and
// the monitored region names end with it.
const std::string kStore = "5A4BCFCE-174E-4BAC-A814-092E77F6B7E5";

// The built-in scenario is played once, with --json, for the whole suite.
class DefaultScenarioTest : public ::testing::Test {
protected:
    // Runs once before the first test; the exit code is not checked here but in the first test, so
    // every test still sees whatever the run wrote.
    static void SetUpTestSuite() {
        played = hosttest::run({"--json"});
        account = jsonLines(played.out);
    }
    // Shared by all tests of the suite; static inline needs no definition outside the class.
    static inline hosttest::Run played;
    static inline std::vector<json> account;
};

// Objects give their "id" field and anything else must itself be a string; at() throws on an
// object without an id and get<std::string>() on a non-string, so a malformed item fails the test
// instead of being skipped.
Strings ids(const json& list) {
    Strings out;
    for (const auto& item : list)
        out.push_back(item.is_object() ? item.at("id").get<std::string>() : item.get<std::string>());
    return out;
}

TEST_F(DefaultScenarioTest, RunsCleanlyWithTimesThatNeverGoBack) {
    // Asserted first, so a failed run reports its stderr instead of a cascade of unrelated
    // failures.
    ASSERT_EQ(played.code, 0) << played.err;
    EXPECT_EQ(played.err, "");
    ASSERT_FALSE(account.empty());
    // Times start at zero and several lines can share one instant, so equal times pass and only a
    // step back fails.
    double previous = 0;
    for (const auto& line : account) {
        ASSERT_TRUE(line.contains("t") && line.contains("kind") && line.contains("message")) << line;
        EXPECT_GE(line.at("t").get<double>(), previous) << line;
        previous = line.at("t").get<double>();
    }
    // The streamed text calls front(), but gtest evaluates it only when the expectation fails,
    // that is, when at least one log line exists.
    EXPECT_TRUE(ofKind(account, "log").empty()) << "the kit warned: " << ofKind(account, "log").front();
}

TEST_F(DefaultScenarioTest, PlacesAreMergedInTheKitsOrder) {
    const auto merges = ofKind(account, "places");
    // Four or more merges are needed: the first two and the third are checked from the front, the
    // mall-only and empty ones from the back.
    ASSERT_GE(merges.size(), 4u);
    // The mall's geofence alone, then the store's beacons (strongest first) before it.
    EXPECT_EQ(ids(merges[0].at("places")), (Strings{"geo:northgate-mall"}));
    EXPECT_EQ(ids(merges[1].at("places")), (Strings{kStore + ".1.1", kStore + ".1.2", "geo:northgate-mall"}));
    EXPECT_EQ(merges[1].at("t"), 23.6); // after the 3 s security delay of the background period
    // With the app open the checkout joins; the merge keeps the beacon objects it first saw.
    EXPECT_EQ(ids(merges[2].at("places")),
              (Strings{kStore + ".1.1", kStore + ".1.3", kStore + ".1.2", "geo:northgate-mall"}));
    // Out of the store only the mall is left, then nothing.
    EXPECT_EQ(ids(merges[merges.size() - 2].at("places")), (Strings{"geo:northgate-mall"}));
    // Leaving the mall's geofence too leaves no place at all.
    EXPECT_TRUE(merges.back().at("places").empty());
}

TEST_F(DefaultScenarioTest, ResolutionsGoThroughTheErrorAndItsBackOff) {
    Strings statuses;
    for (const auto& line : ofKind(account, "resolve")) {
        const auto status = line.at("status").get<std::string>();
        // Repeats in a row are collapsed so only transitions count; e.g. inProgress, inProgress,
        // success is recorded as inProgress, success.
        if (statuses.empty() || statuses.back() != status) statuses.push_back(status);
    }
    EXPECT_EQ(statuses, (Strings{"inProgress", "success", "inProgress", "success", "inProgress", "backendError",
                                 "inProgress", "success"}));

    // The provider is asked for new places only, and not while the back-off
    // of the error at 51.9 s holds (5 s).
    std::vector<double> fetches;
    for (const auto& line : ofKind(account, "provider")) {
        if (line.at("action") == "fetch") fetches.push_back(line.at("t").get<double>());
    }
    // No fetch falls between 51.9 s and 56.9 s; the one at 57.1 s comes after the back-off.
    EXPECT_EQ(fetches, (std::vector<double>{5.0, 23.6, 51.1, 57.1}));
    std::size_t heldBack = 0;
    for (const auto& line : ofKind(account, "resolve")) {
        if (!line.contains("heldBackSeconds")) continue;
        ++heldBack;
        const double t = line.at("t").get<double>();
        // Each held-back line reports the wait left until 56.9 s, the end of the 5 s back-off from
        // 51.9 s; e.g. a line at 53.4 s must report 3.5 s, within 0.01.
        EXPECT_TRUE(t >= 51.9 && t < 57.0) << line;
        EXPECT_NEAR(line.at("heldBackSeconds").get<double>(), 56.9 - t, 0.01) << line;
    }
    // Exactly six resolve attempts fall inside the back-off window.
    EXPECT_EQ(heldBack, 6u);
}

TEST_F(DefaultScenarioTest, ContentsReachTheConsumersOfTheCurrentStateOnSuccessOnly) {
    const auto handed = ofKind(account, "contents");
    ASSERT_GE(handed.size(), 3u);
    EXPECT_EQ(handed[0].at("state"), "background");
    EXPECT_EQ(ids(handed[0].at("contents")), (Strings{"mall-parking"}));
    EXPECT_EQ(handed[1].at("state"), "background");
    EXPECT_EQ(ids(handed[1].at("contents")), (Strings{"welcome", "shoes-second-pair", "mall-parking"}));
    EXPECT_EQ(handed[2].at("state"), "foreground");
    EXPECT_EQ(handed[2].at("t"), 57.9); // not before the back end answers again
    EXPECT_EQ(ids(handed[2].at("contents")), (Strings{"welcome", "shoes-second-pair", "mall-parking"}));
    // No contents are handed between 51.0 s and 57.9 s, the span covering the failing resolution
    // and its back-off.
    for (const auto& line : handed) EXPECT_FALSE(line.at("t") > 51.0 && line.at("t") < 57.9) << line;

    // The chooser keeps the store's beacons monitored while the app sleeps in it.
    Strings monitored;
    for (const auto& line : ofKind(account, "region")) {
        if (line.at("action") == "startMonitoring") monitored.push_back(line.at("region"));
    }
    // The whole UUID region is monitored first, then each of the three beacons in id order.
    EXPECT_EQ(monitored, (Strings{"com.tandrel.orvane.beacon.region.uuid." + kStore,
                                  "com.tandrel.orvane.beacon.region.beacon." + kStore + ".1.1",
                                  "com.tandrel.orvane.beacon.region.beacon." + kStore + ".1.2",
                                  "com.tandrel.orvane.beacon.region.beacon." + kStore + ".1.3"}));
}

TEST_F(DefaultScenarioTest, EveryBackgroundTaskBegunIsEndedOnce) {
    std::map<long, std::string> begun;
    std::map<long, int> ended;
    std::map<std::string, int> byName;
    for (const auto& line : ofKind(account, "task")) {
        const auto action = line.at("action").get<std::string>();
        ASSERT_TRUE(action == "begun" || action == "ended") << line;
        const long id = line.at("id").get<long>();
        if (action == "begun") {
            // A reused id would overwrite its name in begun, so the reuse is flagged before that
            // happens.
            EXPECT_FALSE(begun.contains(id)) << line;
            begun[id] = line.at("name");
            ++byName[line.at("name")];
        } else {
            // An end for an id never begun is still counted, but the check below looks only at
            // begun ids.
            EXPECT_TRUE(begun.contains(id)) << "ended before begun: " << line;
            ++ended[id];
        }
    }
    // For a task never ended, ended[id] inserts a zero, so it fails as 0 instead of being missed.
    for (const auto& [id, name] : begun) EXPECT_EQ(ended[id], 1) << "task #" << id << " " << name;
    // One merge per background report, one ranging period per region event.
    EXPECT_EQ(byName["orvane.mergePlace.bgTask"], 4);
    EXPECT_EQ(byName["orvane.BeaconDetection.bgTask"], 2);

    const auto summary = ofKind(account, "summary");
    ASSERT_EQ(summary.size(), 1u);
    // The summary agrees with the pairing above: nothing left open, no end without a begin, and
    // the last resolution a success.
    EXPECT_EQ(summary[0].at("tasksOpen"), 0);
    EXPECT_EQ(summary[0].at("strayTaskEnds"), 0);
    EXPECT_EQ(summary[0].at("lastStatus"), "success");
}

TEST_F(DefaultScenarioTest, LiveEventsFollowTheGeofenceWithTheHostsEnrichment) {
    const auto events = ofKind(account, "live");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].at("event").at("type"), "ENTER");
    EXPECT_EQ(events[0].at("event").at("zone"), "geo:northgate-mall");
    EXPECT_EQ(events[0].at("event").at("app_state"), "bg");
    EXPECT_EQ(events[0].at("event").at("motion_context").at("mostProbable").at("type"), "WALKING");
    EXPECT_EQ(events[1].at("event").at("type"), "EXIT");
    // The exit event comes when the scenario leaves the mall, at 90 s.
    EXPECT_EQ(events[1].at("t"), 90.0);
}

// Background contents become notifications: scheduled after their dwell time
// (at least a second), delivered then, one refused by the recurrence filter
// (its campaign has not started), one tapped: its link opens before the
// receiver hears of it. The welcome offer is never scheduled.
TEST_F(DefaultScenarioTest, BackgroundContentsBecomeNotificationsThatAreDeliveredTappedAndRefused) {
    // Notification and URL lines are merged into one timeline in account order, so the test also
    // checks that the link opens before the notification is answered.
    struct Seen {
        double t;
        std::string action;
        std::string id;
    };
    std::vector<Seen> seen;
    for (const auto& line : account) {
        if (line.at("kind") == "notif") {
            // Lines with an identifier name it; the others name their content instead.
            const std::string id = line.contains("identifier") ? line.at("identifier") : line.at("content");
            seen.push_back({line.at("t"), line.at("action"), id});
        } else if (line.at("kind") == "url") {
            seen.push_back({line.at("t"), line.at("action"), line.at("url")});
        }
    }
    const std::vector<std::tuple<double, std::string, std::string>> expected{
        {5.8, "scheduled", "mall-parking"},
        {5.8, "finalised", "mall-parking"},
        {6.8, "delivered", "mall-parking"},
        {24.4, "withdrawn", "mall-parking"},
        {24.4, "refused", "welcome"},
        {24.4, "scheduled", "shoes-second-pair"},
        {26.4, "delivered", "shoes-second-pair"},
        {30.0, "opened", "https://example.com/offers/shoes"},
        {30.0, "answered", "shoes-second-pair"},
        {50.0, "finalised", "shoes-second-pair"},
        {90.0, "withdrawn", "shoes-second-pair"},
    };
    // Asserted so the loop never indexes past the shorter list.
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        // Times are doubles read back from the account, so they are compared within 1e-9.
        EXPECT_NEAR(seen[i].t, std::get<0>(expected[i]), 1e-9);
        EXPECT_EQ(seen[i].action, std::get<1>(expected[i]));
        EXPECT_EQ(seen[i].id, std::get<2>(expected[i]));
    }
    for (const auto& line : ofKind(account, "notif")) {
        if (line.at("action") == "refused") {
            // The filter name is matched exactly as the account spells it.
            EXPECT_EQ(line.at("filter"), "recurenceNotificationFilter");
        }
        if (line.at("action") == "scheduled" && line.at("identifier") == "shoes-second-pair") {
            EXPECT_EQ(line.at("delay"), 2.0); // its dwell time
        }
    }
    const auto summary = ofKind(account, "summary");
    ASSERT_EQ(summary.size(), 1u);
    // Two scheduled and two delivered, matching mall-parking and shoes-second-pair in the timeline
    // above.
    EXPECT_EQ(summary[0].at("notificationsScheduled"), 2);
    EXPECT_EQ(summary[0].at("notificationsDelivered"), 2);
    EXPECT_EQ(summary[0].at("notificationsRefused"), 1);
    EXPECT_EQ(summary[0].at("notificationsAnswered"), 1);
}

TEST_F(DefaultScenarioTest, TheTextAccountSaysTheSameLineForLine) {
    const auto text = hosttest::run({});
    ASSERT_EQ(text.code, 0) << text.err;
    const auto textLines = hosttest::lines(text.out);
    ASSERT_EQ(textLines.size(), account.size());
    for (std::size_t i = 0; i < textLines.size(); ++i) {
        // Rebuilds each text line from its JSON twin: the time in a 9-wide field with three
        // decimals, then the kind padded to 9 characters and a space; e.g. t 24.4 and kind
        // "contents" give "[   24.400] contents  ".
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "[%9.3f] ", account[i].at("t").get<double>());
        std::string kind = account[i].at("kind");
        // Only pads: a kind longer than 9 characters is kept whole because max keeps its size.
        kind.resize(std::max<std::size_t>(kind.size(), 9), ' ');
        EXPECT_EQ(textLines[i], stamp + kind + " " + account[i].at("message").get<std::string>());
    }
    // One literal line pins the exact text format independently of the reconstruction above.
    EXPECT_NE(text.out.find("[   24.400] contents  to background consumers: welcome \"Welcome to Harbor Outfitters\""),
              std::string::npos);
}

} // namespace

} // namespace ORVANE_UNITY_ID

/*
 * Plays small JSON scenarios through the host app with JSON output, reads the written account back
 * as JSON lines and checks how notifications are handled: unknown filter names, refusals by the
 * centre, taps, refusals by the recurrence filter, failed or late images and speech switched off.
 * Two tests work below the app. One drives the recording notification centre directly over a
 * simulated world and checks each line it writes. The other round-trips a place content through
 * its JSON form. The helpers play() and actions() hold no state, and each test builds its own
 * world or app.
 */
#include "HostTestSupport.hpp"

#include "host/Account.hpp"
#include "host/HostApp.hpp"
#include "host/HostCampaign.hpp"
#include "host/HostPlaceContent.hpp"
#include "host/HostPlaceJsonManager.hpp"
#include "host/RecordingNotificationCenter.hpp"
#include "host/ScenarioLoader.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using hosttest::jsonLines;
using hosttest::ofKind;
using json = nlohmann::json;

// Parses the scenario under the name "test" with "." as its folder, runs it to its end and returns
// the account as JSON lines. On a parse error it records a non-fatal failure carrying the loader's
// message and returns an empty list.
std::vector<json> play(const std::string& text) {
    const auto loaded = host::ScenarioLoader::parse(text, "test", ".");
    EXPECT_TRUE(loaded.scenario) << loaded.error;
    // An empty result lets callers stop at their ASSERT_FALSE(account.empty()) instead of running
    // an app without a scenario.
    if (!loaded.scenario) return {};
    std::ostringstream out;
    host::HostApp::Options options;
    // The JSON format is what lets jsonLines() decode each written line.
    options.format = host::Account::Format::json;
    host::HostApp app(*loaded.scenario, out, options);
    app.run();
    return jsonLines(out.str());
}

// The lines of `kind` whose "action" is `action`.
std::vector<json> actions(const std::vector<json>& account, const std::string& kind, const std::string& action) {
    std::vector<json> found;
    for (const auto& line : ofKind(account, kind)) {
        // The contains() check skips lines without an "action" key, where at() would throw.
        if (line.contains("action") && line.at("action") == action) found.push_back(line);
    }
    return found;
}

// A filter name the kit does not know is the kit's warning, and the run goes
// on; a request the centre refuses is written with its error, the next one
// goes through; a tap without id answers the latest delivered notification,
// a tap of an identifier never delivered reaches nobody.
TEST(NotificationHostTest, UnknownFiltersAndRefusalsAreShownAndNothingStops) {
    // Times are in scenario seconds. The refusal asked for at 1 hits the first request, which is
    // ca's at 2. Place b at 10 brings cb. The tap at 20 has no id, and the tap at 30 names ca,
    // which was never delivered.
    const auto account = play(R"({
      "settings": {"launchState": "background", "provider": {"latency": 0},
                   "notifications": {"filters": [{"name": "noSuchFilter", "parameters": {}}]}},
      "catalogue": {"places": [
        {"placeId": "a", "contents": [{"id": "ca", "title": "A", "campaign": {"id": "k"}}]},
        {"placeId": "b", "contents": [{"id": "cb", "title": "B", "url": "https://example.com/b",
                                       "campaign": {"id": "k2"}}]}]},
      "timeline": [
        {"at": 1, "type": "refuseNotifications"},
        {"at": 2, "type": "places", "places": [{"id": "a"}]},
        {"at": 10, "type": "places", "places": [{"id": "a"}, {"id": "b"}]},
        {"at": 20, "type": "tapNotification"},
        {"at": 30, "type": "tapNotification", "id": "ca"},
        {"at": 40, "type": "advance"}]})");
    // An empty account means play() failed to parse, so nothing below could be checked.
    ASSERT_FALSE(account.empty());
    // A single summary line shows the run reached its end despite the unknown filter and the
    // refusal.
    ASSERT_EQ(ofKind(account, "summary").size(), 1u);

    std::size_t unknownFilterWarnings = 0;
    for (const auto& line : ofKind(account, "log")) {
        // Matched as a substring, because the warning's message may carry more around the filter's
        // name.
        if (line.at("message").get<std::string>().find("can't add filter named: noSuchFilter") != std::string::npos) {
            ++unknownFilterWarnings;
        }
    }
    EXPECT_EQ(unknownFilterWarnings, 1u);

    // Only one request is refused, so the refusal applies to one request and not to the rest of
    // the run.
    const auto refused = actions(account, "notif", "centreRefused");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].at("identifier"), "ca");
    EXPECT_EQ(refused[0].at("code"), 99);

    const auto delivered = actions(account, "notif", "delivered");
    // Only cb is delivered, at 11.0, one second after place b arrives at 10.
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].at("identifier"), "cb");
    EXPECT_EQ(delivered[0].at("t"), 11.0);

    const auto answered = actions(account, "notif", "answered");
    ASSERT_EQ(answered.size(), 1u);
    // The tap at 20 has no id, so it answers cb, the latest delivered notification, and cb's url
    // is then opened as the only "url" line.
    EXPECT_EQ(answered[0].at("content"), "cb");
    EXPECT_EQ(answered[0].at("t"), 20.0);
    const auto opened = actions(account, "url", "opened");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].at("url"), "https://example.com/b");
    EXPECT_EQ(actions(account, "world", "notListed").size(), 1u); // the refused "ca" was never delivered
}

// A refusal by the recurrence filter says why, from the content's campaign;
// a content whose interval covers now goes through.
TEST(NotificationHostTest, RecurrenceRefusalsSayWhy) {
    // At time 1 each place holds one case. The content has no campaign, its campaign has an empty
    // interval list, its only interval is 60 to 120, which does not cover 1, or its interval is 0
    // to 60, which does.
    const auto account = play(R"({
      "settings": {"launchState": "background", "provider": {"latency": 0}},
      "catalogue": {"places": [
        {"placeId": "a", "contents": [{"id": "none", "title": "A"}]},
        {"placeId": "b", "contents": [{"id": "empty", "title": "B", "campaign": {"id": "k", "intervals": []}}]},
        {"placeId": "c", "contents": [{"id": "later", "title": "C",
                                       "campaign": {"id": "k", "intervals": [{"start": 60, "end": 120}]}}]},
        {"placeId": "d", "contents": [{"id": "now", "title": "D",
                                       "campaign": {"id": "k", "intervals": [{"start": 0, "end": 60}]}}]}]},
      "timeline": [
        {"at": 1, "type": "places", "places": [{"id": "a"}, {"id": "b"}, {"id": "c"}, {"id": "d"}]},
        {"at": 10, "type": "advance"}]})");
    std::map<std::string, std::string> reasons;
    // Every refusal must come from the recurrence filter, and its message must end with its
    // reason.
    for (const auto& line : actions(account, "notif", "refused")) {
        // The filter's name is compared exactly as the kit writes it.
        EXPECT_EQ(line.at("filter"), "recurenceNotificationFilter");
        const std::string reason = line.at("reason");
        EXPECT_TRUE(line.at("message").get<std::string>().ends_with(": " + reason)) << line;
        // Keyed by content, so the order of refusals does not matter. Comparing the whole map also
        // fails on any extra or missing refusal.
        reasons[line.at("content")] = reason;
    }
    const std::map<std::string, std::string> expected{{"none", "the content has no campaign"},
                                                      {"empty", "the campaign has no interval"},
                                                      {"later", "none of the campaign's intervals covers now"}};
    EXPECT_EQ(reasons, expected);
    const auto scheduled = actions(account, "notif", "scheduled");
    ASSERT_EQ(scheduled.size(), 1u);
    // Only the content whose interval covers the present is scheduled.
    EXPECT_EQ(scheduled[0].at("identifier"), "now");
}

// An image address that answers 404, and one the scenario does not script
// (the simulated service's 404), each give the kit's error line and a
// notification without image; a png served late delays its notification by
// that much. Speech switched off speaks nothing.
TEST(NotificationHostTest, ImageFailuresShowTheNotificationWithoutImageAndSpeechOffSaysNothing) {
    // gone.png is scripted as missing. unscripted.png has no entry under "images", so the
    // simulated service answers 404. late.png is a png served after 5 seconds, and speech is
    // disabled.
    const auto account = play(R"({
      "settings": {"launchState": "background", "provider": {"latency": 0},
                   "images": {"https://example.com/gone.png": {"kind": "missing"},
                              "https://example.com/late.png": {"kind": "png", "width": 40, "height": 30,
                                                               "delay": 5}},
                   "speech": {"enabled": false}},
      "catalogue": {"places": [
        {"placeId": "a", "contents": [{"id": "ca", "title": "A", "message": "Read me",
                                       "image": "https://example.com/gone.png", "campaign": {"id": "k"}}]},
        {"placeId": "b", "contents": [{"id": "cb", "title": "B", "message": "Read me too",
                                       "image": "https://example.com/unscripted.png", "campaign": {"id": "k2"}}]},
        {"placeId": "c", "contents": [{"id": "cc", "title": "C", "image": "https://example.com/late.png",
                                       "campaign": {"id": "k3"}}]}]},
      "timeline": [
        {"at": 1, "type": "places", "places": [{"id": "a"}]},
        {"at": 10, "type": "places", "places": [{"id": "b"}]},
        {"at": 20, "type": "places", "places": [{"id": "c"}]},
        {"at": 40, "type": "advance"}]})");
    ASSERT_EQ(ofKind(account, "summary").size(), 1u);

    std::vector<std::string> failures;
    for (const auto& line : ofKind(account, "log")) {
        const auto message = line.at("message").get<std::string>();
        // Only the kit's download-failure lines are kept, in the order they were written.
        if (message.find("download failed for the following place") != std::string::npos) failures.push_back(message);
    }
    ASSERT_EQ(failures.size(), 2u);
    // The failures follow the timeline: ca at 1, then cb at 10. Each line names the content id,
    // its title, the status and the address.
    EXPECT_NE(failures[0].find("ca \"A\": HTTP status 404 for https://example.com/gone.png"), std::string::npos)
        << failures[0];
    EXPECT_NE(failures[1].find("cb \"B\": HTTP status 404 for https://example.com/unscripted.png"), std::string::npos)
        << failures[1];

    const auto scheduled = actions(account, "notif", "scheduled");
    ASSERT_EQ(scheduled.size(), 3u);
    EXPECT_EQ(scheduled[0].at("identifier"), "ca");
    // The failed image still schedules ca, only without an "images" key.
    EXPECT_FALSE(scheduled[0].contains("images"));
    EXPECT_EQ(scheduled[1].at("identifier"), "cb");
    EXPECT_FALSE(scheduled[1].contains("images"));
    EXPECT_EQ(scheduled[2].at("identifier"), "cc");
    // Place c arrives at 20 and its image takes 5 seconds, so cc is scheduled at 25.0.
    EXPECT_EQ(scheduled[2].at("t"), 25.0);
    EXPECT_EQ(scheduled[2].at("images"), json::array({"https://example.com/late.png"}));
    // All three notifications are finalised, including the two without an image.
    EXPECT_EQ(actions(account, "notif", "finalised").size(), 3u);

    // ca and cb carry messages, yet with speech off no "speech" line is written.
    EXPECT_TRUE(ofKind(account, "speech").empty());
    const auto hostLines = ofKind(account, "host");
    EXPECT_TRUE(std::any_of(hostLines.begin(), hostLines.end(),
                            [](const json& line) { return line.at("message") == "speech off, rate 0.5, pitch 1.0"; }));
}

// The wrapped centre writes a delivery only for the request that fires: not
// for one removed before its time (even when an earlier delivery of its
// identifier is still listed), once for one replaced (at the new time);
// cancellations and withdrawals only for identifiers the centre listed.
// Callbacks reach the delegate set on the wrapper.
TEST(NotificationHostTest, TheRecordingCentreWritesWhatTheCentreReallyDid) {
    platform::sim::World world;
    std::ostringstream out;
    // Account lines are stamped with the world's elapsed seconds, so "t" starts at 0.
    auto account = std::make_shared<host::Account>(out, host::Account::Format::json, [&] { return world.elapsed(); });
    // Wraps the world's simulated centre, with callbacks on a serial runner of the world's
    // scheduler and the world's clock for trigger times.
    auto center = host::RecordingNotificationCenter::create(
        std::dynamic_pointer_cast<platform::sim::SimNotificationCenter>(world.services()->notifications),
        world.scheduler().createSerialRunner("test.notifications"), [&] { return world.now(); }, account);

    // Counts responses and calls each completion once, which the world's response record checks at
    // the end.
    struct Delegate final : platform::NotificationCenterDelegate {
        int received = 0;
        bool handlesDidReceive() const override { return true; }
        void didReceive(const platform::NotificationResponse&, std::function<void()> completion) override {
            ++received;
            completion();
        }
    };
    auto delegate = std::make_shared<Delegate>();
    center->setDelegate(delegate);

    // Builds a non-repeating time-interval request whose title is its identifier.
    const auto request = [](const std::string& id, double seconds) {
        platform::NotificationRequest made;
        made.identifier = id;
        made.content.title = id;
        made.trigger = platform::TimeIntervalTrigger{seconds, false};
        return made;
    };
    // "gone" is added at 0 and due at 5, then removed at 2. Only "gone" is written as cancelled,
    // because "never" was never listed.
    center->add(request("gone", 5), {});
    world.advance(2);
    center->removePendingNotificationRequests({"gone", "never"});
    // "moved" is added at 2 and due at 7.
    center->add(request("moved", 5), {});
    world.advance(2);
    // Re-adding at 4 replaces the request, so the single delivery comes at 4 + 5 = 9, and the
    // clock then runs to 14.
    center->add(request("moved", 5), {}); // replaces it: due at 9, not 7
    world.advance(10);
    // The tap routes a response to the delegate set on the wrapper.
    ASSERT_TRUE(world.notifications().tap("moved"));
    world.runUntilIdle();
    // Again, removed before its time: the earlier delivery stays listed but is not this one's.
    center->add(request("moved", 5), {});
    world.advance(1);
    center->removePendingNotificationRequests({"moved"});
    world.advance(5);
    // At 20, only "moved" has a listed delivery, so only it is written as withdrawn. "gone" is
    // skipped.
    center->removeDeliveredNotifications({"moved", "gone"});

    std::vector<std::string> written;
    for (const auto& line : jsonLines(out.str())) {
        written.push_back(line.at("action").get<std::string>() + " " + line.at("identifier").get<std::string>() + " " +
                          line.at("t").dump());
    }
    EXPECT_EQ(written, (std::vector<std::string>{"scheduled gone 0.0", "cancelled gone 2.0", "scheduled moved 2.0",
                                                 "scheduled moved 4.0", "delivered moved 9.0", "scheduled moved 14.0",
                                                 "cancelled moved 15.0", "withdrawn moved 20.0"}));
    // One request fired in all, although "moved" was scheduled three times.
    EXPECT_EQ(center->delivered(), 1u);
    EXPECT_EQ(delegate->received, 1);
    ASSERT_EQ(world.notifications().responses().size(), 1u);
    EXPECT_EQ(world.notifications().responses()[0].completions, 1u);
}

// Campaigns go on the world's calendar: dates in seconds since 1970, interval
// bounds in milliseconds, 0 for an open end. The JSON form carries the id and
// the delivered date; the rest comes back from the catalogue.
TEST(NotificationHostTest, ContentsKeepTheirCampaignAndComeBackFromTheirJson) {
    // Campaign start and end are seconds after the world's epoch. Interval bounds are seconds too,
    // and the second interval has no end.
    const auto loaded = host::ScenarioLoader::parse(R"({"catalogue": {"places": [{"placeId": "p", "contents": [
        {"id": "c", "title": "T", "url": "https://example.com/c", "dwellTime": 4000, "exit": true, "group": "g",
         "campaign": {"id": "k", "start": 10, "end": 100, "intervals": [{"start": 5, "end": 50}, {"start": 60}],
                      "filters": {"maxNumberNotifications": 2}}}]}]}, "timeline": []})",
                                                    "test", ".");
    ASSERT_TRUE(loaded.scenario) << loaded.error;
    // The calendar origin is 1.7e9 seconds since 1970, so scenario second 10 becomes 1700000010.
    const double epoch = 1.7e9;
    auto catalogue = std::make_shared<host::Catalogue>(loaded.scenario->catalogue);
    const auto [entry, item] = catalogue->findContent("c");
    ASSERT_NE(item, nullptr);
    auto content = std::make_shared<host::HostPlaceContent>(*item, entry->placeId, epoch);

    const auto campaign = content->getCampaign();
    ASSERT_NE(campaign, nullptr);
    EXPECT_EQ(campaign->getId(), "k");
    // start 10 gives epoch + 10.
    EXPECT_EQ(campaign->getStartDate(), epoch + 10);
    EXPECT_EQ(campaign->getEndDate(), epoch + 100);
    const auto intervals = campaign->getIntervals();
    ASSERT_EQ(intervals.size(), 2u);
    // The interval start 5 gives (1.7e9 + 5) × 1000 milliseconds.
    EXPECT_EQ(intervals[0]->getStart(), (epoch + 5) * 1000);
    EXPECT_EQ(intervals[0]->getEnd(), (epoch + 50) * 1000);
    EXPECT_EQ(intervals[1]->getStart(), (epoch + 60) * 1000);
    // The interval without "end" gives 0.0, the open end.
    EXPECT_EQ(intervals[1]->getEnd(), 0.0);
    // asInteger() answers an optional, so the comparison is against std::optional holding 2.
    EXPECT_EQ(campaign->getFilters().at("maxNumberNotifications").asInteger(), std::optional<std::int64_t>(2));

    host::HostPlaceJsonManager manager(catalogue, epoch);
    // The delivered date is the only state the JSON form carries besides the id.
    content->setDeliveredDate(epoch + 12.5);
    const std::string text = manager.placeInformationToJson(content);
    // 1.7e9 + 12.5 is written as 1700000012.5. No other field appears.
    EXPECT_EQ(text, R"({"uniqId":"c","deliveredDate":1700000012.5})");
    // Everything else (place, link, dwell, exit, group, campaign) is rebuilt from the catalogue
    // entry with id "c".
    const auto back = std::dynamic_pointer_cast<host::HostPlaceContent>(manager.jsonToPlaceInformation(text));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getPlaceId(), "p");
    EXPECT_EQ(back->getDeepLink(), "https://example.com/c");
    EXPECT_EQ(back->getDwellTime(), 4000);
    EXPECT_TRUE(back->getNotificationIsOnExit());
    EXPECT_EQ(back->getGroup(), "g");
    EXPECT_EQ(back->getDeliveredDate(), epoch + 12.5);
    ASSERT_NE(back->getCampaign(), nullptr);
    EXPECT_EQ(back->getCampaign()->getEndDate(), epoch + 100);

    for (const std::string bad :
         {R"({"uniqId":"unknown"})", R"({"uniqId":"c","deliveredDate":"soon"})", "not json", R"(["c"])"}) {
        EXPECT_EQ(manager.jsonToPlaceInformation(bad), nullptr) << bad;
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID

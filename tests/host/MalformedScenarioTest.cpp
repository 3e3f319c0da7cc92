/*
 * Runs the host command on scenario files written to disk. Each malformed file must give the
 * bad-input exit code, print nothing on standard output, and write an error that begins with the
 * program name, the file's path and the place of the fault. Cases sit in tables whose expected
 * text is matched as a prefix of standard error, so expected text ending in a newline pins the
 * whole message. Helpers build large timelines and catalogues to probe the work caps, and some
 * cases put a FIFO, a device link or an oversized file at the path. Other tests load scenarios to
 * show timelines exactly at the caps, catalogues read beside the scenario, and region identifiers.
 */
#include "HostTestSupport.hpp"

#include "host/ScenarioLoader.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed after it.
class MalformedScenarioTest : public ::testing::Test {
protected:
    // The folder name joins the test's name with the process id, so each test, and each concurrent
    // run, gets its own folder under the system temporary directory.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() /
                 ("orvane-host-test-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    // remove_all also takes any FIFOs and links a case left in the folder.
    void TearDown() override { fs::remove_all(folder); }

    // Binary mode keeps NULs and invalid UTF-8 bytes as given. The stream is a temporary, so it is
    // flushed and closed at the end of the statement, before the path goes to the command.
    std::string write(const std::string& name, const std::string& content) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    fs::path folder;
};

// This is the middle of a scenario object: an empty catalogue and the timeline's key. Callers add
// "{" before it and the list and "}" after it. It is 41 bytes long, which fixes the columns in the
// cases below.
const std::string kEvents = R"("catalogue": {"places": []}, "timeline": )";

// A catalogue of one place holding `count` contents, and no timeline.
std::string manyContents(int count) {
    std::string contents;
    for (int i = 0; i < count; ++i) {
        // Ids run c0 to c(count - 1), with a comma before each one but the first.
        // manyContents(100001) therefore puts the first content over the cap at contents[100000].
        contents += std::string(i == 0 ? "" : ",") + R"({"id": "c)" + std::to_string(i) + R"(", "title": ""})";
    }
    return R"({"catalogue": {"places": [{"placeId": "p", "contents": [)" + contents + R"(]}]}, "timeline": []})";
}

// A timeline of `events` ranging events at one-second passes, each of
// `repeat` passes seeing `beacons` beacons, then the `more` events given;
// the kit watches `watched` UUIDs.
std::string rangingTimeline(int events, int repeat, int beacons, const std::string& more = "", int watched = 0) {
    std::string uuids;
    for (int i = 0; i < watched; ++i) {
        char uuid[40];
        // The last group is a zero-padded counter, so i = 5 ends in "000000000005". With both
        // quotes that makes 38 bytes plus the NUL, which fits the 40-byte buffer.
        std::snprintf(uuid, sizeof uuid, "\"00000000-0000-0000-0000-%012d\"", i);
        uuids += std::string(i == 0 ? "" : ",") + uuid;
    }
    std::string seen;
    // Every pass of every event sees the same beacons: one fixed UUID with major 1 and minors 0 to
    // beacons - 1.
    for (int i = 0; i < beacons; ++i) {
        seen += std::string(i == 0 ? "" : ",") +
                R"({"uuid": "5A4BCFCE-174E-4BAC-A814-092E77F6B7E5", "major": 1, "minor": )" + std::to_string(i) +
                R"(, "rssi": -60})";
    }
    std::string timeline;
    // Event i starts at i * repeat seconds and runs repeat one-second passes, so the events leave
    // no gap: rangingTimeline(20, 10000, 0) covers seconds 0 to 200000.
    for (int i = 0; i < events; ++i) {
        timeline += std::string(i == 0 ? "" : ",") + R"({"at": )" + std::to_string(i * repeat) +
                    R"(, "type": "rangeBeacons", "repeat": )" + std::to_string(repeat) + R"(, "beacons": [)" + seen +
                    "]}";
    }
    // more is pasted inside the timeline list after the ranging events, so it must start with its
    // own comma.
    return R"({"settings": {"beacons": {"uuids": [)" + uuids + "]}}, " + kEvents + "[" + timeline + more + "]}";
}

struct Case {
    const char* name;
    std::string content;
    std::string error; // after "orvane-host: <file>"
    // Makes something other than a regular file at the path instead of writing `content`.
    std::function<void(const fs::path&)> make = nullptr;
};

void makeFifo(const fs::path& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

// Each cap is crossed by one unit. 20 events of 10000 passes make exactly 200000 steps, so the
// advance after them, timeline[20], is over. 9901 passes of 101 beacons make 1000001 sightings.
// 10000 passes of 100 beacons reach 1000000 exactly, so the one place in the next event is over.
// 10000 passes watching 101 UUIDs make 1010000.
TEST_F(MalformedScenarioTest, EachFaultIsNamedWithItsPlaceAndExitsTwo) {
    // Columns count bytes from 1. In "long number", "{", kEvents and `[{"at": ` fill 50 bytes, so
    // the digits start at 51. In "long string", `{"name": "` is 10 bytes and the n's fill up to
    // byte 5010, which puts the backslash at 5011 and the q at 5012. Long texts are shown as their
    // first 32 bytes, counting the opening quote, then "...".
    const Case cases[] = {
        {"not JSON", "hello", ":1:1: not JSON: syntax error while parsing value - invalid literal"},
        {"empty file", "", ":1:1: not JSON: syntax error while parsing value - unexpected end of input"},
        {"trailing comma",
         "{\n  \"catalogue\": {\"places\": []},\n  \"timeline\": [\n    {\"at\": 1, \"type\": \"foreground\",}\n  ]\n}\n",
         ":4:36: not JSON: syntax error while parsing object key"},
        {"unknown event", "{" + kEvents + R"([{"at": 1, "type": "foreground"}, {"at": 2, "type": "teleport"}]})",
         R"(: timeline[1].type: expected one of "foreground", "background", "enterRegion")"},
        {"time going backwards",
         "{" + kEvents +
             R"([{"at": 1, "type": "note", "text": "a"}, {"at": 5, "type": "foreground"}, {"at": 2.5, "type": "background"}]})",
         ": timeline[2].at: expected a time not before the previous event's (5.0), found 2.5"},
        {"missing member", "{" + kEvents + R"([{"at": 1, "type": "rangeBeacons"}]})",
         ": timeline[0]: missing member \"beacons\" (the list of beacons seen, possibly empty)"},
        {"missing time", "{" + kEvents + R"([{"type": "foreground"}]})", ": timeline[0]: missing member \"at\""},
        {"missing catalogue", R"({"timeline": []})", ": top level: missing member \"catalogue\""},
        {"unknown member", "{" + kEvents + R"([{"at": 1, "type": "foreground", "when": 3}]})",
         ": timeline[0].when: unknown member; expected one of \"at\", \"type\""},
        {"wrong type", "{" + kEvents + R"([{"at": "soon", "type": "foreground"}]})",
         ": timeline[0].at: expected a number of seconds from 0 to 1000000.0, found the text \"soon\""},
        {"bad uuid", R"({"settings": {"beacons": {"uuids": ["store"]}}, )" + kEvents + "[]}",
         ": settings.beacons.uuids[0]: expected a UUID such as"},
        {"fractional major",
         "{" + kEvents +
             R"([{"at": 1, "type": "rangeBeacons", "beacons": [{"uuid": "5A4BCFCE-174E-4BAC-A814-092E77F6B7E5", "major": 1.5, "minor": 1, "rssi": -60}]}]})",
         ": timeline[0].beacons[0].major: expected a whole number from 0 to 65535, found the number 1.5"},
        {"half a beacon region",
         "{" + kEvents +
             R"([{"at": 1, "type": "enterRegion", "uuid": "5A4BCFCE-174E-4BAC-A814-092E77F6B7E5", "major": 1}]})",
         ": timeline[0]: expected both \"major\" and \"minor\""},
        {"place named twice",
         R"({"catalogue": {"places": [{"placeId": "a", "beacon": {"uuid": "5A4BCFCE-174E-4BAC-A814-092E77F6B7E5", "major": 1, "minor": 1}, "contents": []}]}, "timeline": []})",
         ": catalogue.places[0]: expected exactly one of \"placeId\""},
        {"content id used twice",
         R"({"catalogue": {"places": [{"placeId": "a", "contents": [{"id": "x", "title": "A"}]}, {"placeId": "b", "contents": [{"id": "x", "title": "B"}]}]}, "timeline": []})",
         ": catalogue.places[1].contents[0].id: content id \"x\" is already used at catalogue.places[0].contents[0].id"},
        {"analytics event without analytics",
         "{" + kEvents + R"([{"at": 1, "type": "optin", "optin": "userData", "accepted": true}]})",
         ": timeline[0].type: an analytics event needs the settings' member \"analytics\""},
        {"unknown record kind",
         R"({"settings": {"analytics": {}}, )" + kEvents + R"([{"at": 1, "type": "logRecord", "kind": "redirect"}]})",
         ": timeline[0].kind: expected one of \"UNKNOWN\", \"BEACON_ALERT\", \"GEOFENCE_ZONE_ALERT\", "
         "\"BEACONS_AROUND\", \"BEACON_CONNEXION\", \"BEACON_ENTER_REGION\", \"BEACON_EXIT_REGION\", "
         "\"BEACON_NOTIFICATION\", \"GEOFENCE_ZONE_NOTIFICATION\", \"PUSH_NOTIFICATION\", \"BLE_STATUS\", "
         "\"NFC_STATUS\", \"MOTION_STATUS\", \"NOTIFICATION_STATUS\", \"ENTER_NOTIFICATION_FILTER\", "
         "\"NETWORK_ERROR\", \"LOAD_CONTENT\", \"LOCATION_STATUS\", \"REDIRECT\", \"WIFI_STATUS\", "
         "\"IN_APP_ACTION\", \"SCAN_FAIL\", \"GEOFENCE_REGION_UPDATE\", \"GEOFENCE_UPDATE_LOCATION\", "
         "\"CONTEXT\", \"FUSE_STATUS\", \"VISIT\", \"MOTION_ANALYSIS\", found the text \"redirect\"\n"},
        {"record kind missing",
         R"({"settings": {"analytics": {}}, )" + kEvents + R"([{"at": 1, "type": "logRecord"}]})",
         ": timeline[0]: missing member \"kind\" (the record's kind: one of \"UNKNOWN\", \"BEACON_ALERT\", "},
        {"not an object", "[1, 2]",
         ": top level: expected a scenario object with \"catalogue\" and \"timeline\", found a list"},
        // An escape sequence in a member name must not reach the terminal.
        {"control characters", "{" + kEvents + R"([], "\u001b]0;title\u0007": 1})",
         ": ?]0;title?: unknown member; expected one of \"name\""},
        // Faults the JSON parser finds are placed by line and column; what the
        // file holds is shown shortened.
        {"nesting too deep", std::string(65, '['), ":1:65: nesting deeper than 64 lists and objects\n"},
        {"number overflow", "{\n" + kEvents + "[\n{\"at\": 1e400, \"type\": \"advance\"}]}",
         ":3:8: number out of range: 1e400\n"},
        {"long number", "{" + kEvents + "[{\"at\": " + std::string(5000, '9') + ", \"type\": \"advance\"}]}",
         ":1:51: number out of range: " + std::string(32, '9') + "...\n"},
        {"long string in a syntax error", "{\"name\": \"" + std::string(5000, 'n') + "\\q\"}",
         ":1:5012: not JSON: syntax error while parsing value - invalid string: forbidden character after "
         "backslash; last read: '\"" +
             std::string(31, 'n') + "...'\n"},
        {"long member name", "{\"" + std::string(5000, 'k') + "\": 1}",
         ": " + std::string(32, 'k') + "...: unknown member; expected one of \"name\""},
        {"long value", "{" + kEvents + "[{\"at\": 0, \"type\": \"" + std::string(5000, 't') + "\"}]}",
         ": timeline[0].type: expected one of \"foreground\", \"background\", \"enterRegion\", \"exitRegion\", "
         "\"rangeBeacons\", \"motion\", \"providerFailure\", \"places\", \"authorization\", "
         "\"expireBackgroundTasks\", \"note\", \"advance\", \"tapNotification\", \"dismissNotification\", "
         "\"remoteNotification\", \"notificationSettings\", \"refuseNotifications\", \"finishInAppAction\", "
         "\"location\", \"visit\", \"nearbyPlace\", \"optin\", \"analyticsSettings\", \"logRecord\", "
         "\"uploadFailure\", \"wifi\", \"bluetooth\", found "
         "the text \"" +
             std::string(31, 't') + "...\n"},
        {"invalid UTF-8", "{\"name\": \"caf\xff\"}",
         ":1:14: not JSON: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: "
         "'\"caf?'\n"},
        {"long catalogue path", "{\"catalogue\": \"" + std::string(1025, 'c') + "\", \"timeline\": []}",
         ": catalogue: expected the path of a catalogue file (at most 1024 bytes, no NUL), found the text \"" +
             std::string(31, 'c') + "...\n"},
        // The work a timeline asks for is capped.
        {"too many steps", rangingTimeline(20, 10000, 0, R"(, {"at": 200000, "type": "advance"})"),
         ": timeline[20]: over the cap of 200000 steps in the whole timeline"},
        {"too many sightings", rangingTimeline(1, 9901, 101),
         ": timeline[0]: over the cap of 1000000 sightings in the whole timeline"},
        {"too many sightings with places",
         rangingTimeline(1, 10000, 100, R"(, {"at": 10000, "type": "places", "places": [{"id": "a"}]})"),
         ": timeline[1]: over the cap of 1000000 sightings in the whole timeline"},
        {"too many sightings with watched UUIDs", rangingTimeline(1, 10000, 0, "", 101),
         ": timeline[0]: over the cap of 1000000 sightings in the whole timeline (one per beacon and one per "
         "watched UUID of each ranging pass, one per place of a places event, one per record of a logRecord "
         "event)\n"},
        {"too many contents", manyContents(100001),
         ": catalogue.places[0].contents[100000]: over the cap of 100000 contents in the whole catalogue\n"},
        // Files that are not regular files are refused without reading (or waiting for) them.
        {"FIFO", "", ": cannot read: it is a FIFO, not a regular file\n", makeFifo},
        {"link to /dev/zero", "", ": cannot read: it is a device, not a regular file\n",
         [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }},
        {"over 16 MiB", "", ": cannot read: it is larger than 16777216 bytes\n",
         [](const fs::path& path) {
             // A small file is written and then extended by resize_file to 16u * 1024u * 1024u +
             // 1u = 16777217 bytes, one past the limit.
             std::ofstream(path, std::ios::binary) << "{}";
             fs::resize_file(path, 16u * 1024u * 1024u + 1u);
         }},
        {"catalogue from a device", R"({"catalogue": "/dev/zero", "timeline": []})",
         ": catalogue: /dev/zero: cannot read: it is a device, not a regular file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left a FIFO or a link at this path. mkfifo and create_symlink
        // fail on an existing path, and a write would go through the link, so the path is cleared
        // first.
        fs::remove(folder / "scenario.json");
        // When make is set, the path is only computed here and make builds the special file on the
        // next line.
        const std::string path = c.make ? (folder / "scenario.json").string() : write("scenario.json", c.content);
        if (c.make) c.make(path);
        const auto result = hosttest::run({path});
        // Every fault must stop the run before anything is played, hence the bad-input code and
        // empty output.
        EXPECT_EQ(result.code, host::HostCommand::kBadInput);
        EXPECT_EQ(result.out, "") << "nothing runs";
        EXPECT_EQ(result.err.rfind("orvane-host: " + path + c.error, 0), 0u) << result.err;
        // Every message ends with a newline, even when the expected text stops before its end.
        EXPECT_EQ(result.err.back(), '\n');
    }
}

// The notification members: settings, contents and their campaigns, events.
// A filter entry is read by the kit's own filter-settings decoder, whose
// reason the error carries.
TEST_F(MalformedScenarioTest, BadNotificationMembersAreNamedAndExitTwo) {
    // Each builder wraps a fragment into a whole scenario so that only the member under test is
    // wrong. withSettings fills settings.notifications, withContent adds members to content "c" of
    // place "a", and withEvent places one event at second 1, next to a catalogue that holds "c".
    const auto withSettings = [](const std::string& notifications) {
        return R"({"settings": {"notifications": )" + notifications + "}, " + kEvents + "[]}";
    };
    const auto withContent = [](const std::string& members) {
        return R"({"catalogue": {"places": [{"placeId": "a", "contents": [{"id": "c", "title": "C", )" + members +
               R"(}]}]}, "timeline": []})";
    };
    const auto withEvent = [](const std::string& event) {
        return R"({"catalogue": {"places": [{"placeId": "a", "contents": [{"id": "c", "title": "C"}]}]}, )"
               R"("timeline": [{"at": 1, )" +
               event + "}]}";
    };
    struct Case {
        const char* name;
        std::string content;
        std::string error;
    };
    // Image settings are keyed by URL, so the URL appears as one step of the member path in the
    // error, dots included.
    const std::vector<Case> cases{
        {"filter entry without parameters", withSettings(R"({"filters": [{"name": "spamMaxFilter"}]})"),
         ": settings.notifications.filters[0]: expected a filter entry {\"name\": a text, \"parameters\": an "
         "object}: missing member \"parameters\"\n"},
        {"filter name not a text", withSettings(R"({"filters": [{"name": 3, "parameters": {}}]})"),
         ": settings.notifications.filters[0]: expected a filter entry {\"name\": a text, \"parameters\": an "
         "object}: \"name\" is not a string but number\n"},
        {"filter parameters a list", withSettings(R"({"filters": [{"name": "x", "parameters": []}]})"),
         ": settings.notifications.filters[0]: expected a filter entry"},
        {"filters not a list", withSettings(R"({"filters": {"name": "x"}})"),
         ": settings.notifications.filters: expected a list of filter entries"},
        {"enabled not a Boolean", withSettings(R"({"enabled": "yes"})"),
         ": settings.notifications.enabled: expected true or false, found the text \"yes\"\n"},
        {"unknown notification setting", withSettings(R"({"sound": true})"),
         ": settings.notifications.sound: unknown member; expected one of \"enabled\", \"accumulate\", "
         "\"filters\"\n"},
        {"fractional dwell time", withContent(R"("dwellTime": 1.5)"),
         ": catalogue.places[0].contents[0].dwellTime: expected a number of milliseconds from 0 to 86400000, "
         "found the number 1.5\n"},
        {"negative dwell time", withContent(R"("dwellTime": -1)"),
         ": catalogue.places[0].contents[0].dwellTime: expected a number of milliseconds"},
        {"campaign without id", withContent(R"("campaign": {"end": 10})"),
         ": catalogue.places[0].contents[0].campaign: missing member \"id\" (the campaign's id)\n"},
        {"campaign filters a list", withContent(R"("campaign": {"id": "k", "filters": [1]})"),
         ": catalogue.places[0].contents[0].campaign.filters: expected an object of campaign filter settings, "
         "found a list\n"},
        {"interval with an unknown member", withContent(R"("campaign": {"id": "k", "intervals": [{"from": 0}]})"),
         ": catalogue.places[0].contents[0].campaign.intervals[0].from: unknown member; expected one of "
         "\"start\", \"end\"\n"},
        {"interval bound negative", withContent(R"("campaign": {"id": "k", "intervals": [{"end": -5}]})"),
         ": catalogue.places[0].contents[0].campaign.intervals[0].end: expected a number of scenario seconds"},
        {"exit not a Boolean", withContent(R"("exit": 1)"),
         ": catalogue.places[0].contents[0].exit: expected true or false, found the number 1\n"},
        {"tap with an empty id", withEvent(R"("type": "tapNotification", "id": "")"),
         ": timeline[0].id: expected a text that is not empty, found the text \"\"\n"},
        {"remote without title", withEvent(R"("type": "remoteNotification", "id": "p")"),
         ": timeline[0]: missing member \"title\" (the notification's title)\n"},
        {"remote carrying an unknown content",
         withEvent(R"("type": "remoteNotification", "id": "p", "title": "T", "content": "nope")"),
         ": timeline[0].content: no content \"nope\" in the catalogue\n"},
        {"refusals out of range", withEvent(R"("type": "refuseNotifications", "count": 0)"),
         ": timeline[0].count: expected a whole number from 1 to 1000, found the number 0\n"},
        {"settings event with a member", withEvent(R"("type": "notificationSettings", "id": "x")"),
         ": timeline[0].id: unknown member; expected one of \"at\", \"type\"\n"},
        {"unknown wanted proximity", withContent(R"("inApp": true, "actionProximity": "close")"),
         ": catalogue.places[0].contents[0].actionProximity: expected one of \"unknown\", \"immediate\", "
         "\"near\", \"far\", found the text \"close\"\n"},
        {"image kind unknown",
         R"({"settings": {"images": {"https://a.example/x.png": {"kind": "gif"}}}, )" + kEvents + "[]}",
         ": settings.images.https://a.example/x.png.kind: expected one of \"png\", \"html\", \"missing\", "
         "\"slow\", found the text \"gif\"\n"},
        {"image size for a page",
         R"({"settings": {"images": {"https://a.example/x": {"kind": "html", "width": 10}}}, )" + kEvents + "[]}",
         ": settings.images.https://a.example/x.width: unknown member; expected one of \"kind\", \"delay\"\n"},
        {"image too wide",
         R"({"settings": {"images": {"https://a.example/x": {"kind": "png", "width": 5000}}}, )" + kEvents + "[]}",
         ": settings.images.https://a.example/x.width: expected a whole number of pixels from 1 to 2048, found the "
         "number 5000\n"},
        {"image without kind", R"({"settings": {"images": {"https://a.example/x": {}}}, )" + kEvents + "[]}",
         ": settings.images.https://a.example/x: expected an image object"},
        {"speech rate out of range", R"({"settings": {"speech": {"rate": 2}}, )" + kEvents + "[]}",
         ": settings.speech.rate: expected a speech rate from 0 to 1, found the number 2\n"},
        {"content image not a text", withContent(R"("image": 3)"),
         ": catalogue.places[0].contents[0].image: expected a text, found the number 3\n"},
        {"in-app answer unknown",
         R"({"settings": {"inApp": {"answer": "maybe"}}, "catalogue": {"places": []}, "timeline": []})",
         ": settings.inApp.answer: expected one of \"show\", \"refuse\", found the text \"maybe\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case here writes a regular file, so overwriting it is enough; nothing leaves a
        // special file behind.
        const std::string path = write("scenario.json", c.content);
        const auto result = hosttest::run({path});
        EXPECT_EQ(result.code, host::HostCommand::kBadInput);
        EXPECT_EQ(result.out, "") << "nothing runs";
        // Unlike the first table, this loop does not check the final newline.
        EXPECT_EQ(result.err.rfind("orvane-host: " + path + c.error, 0), 0u) << result.err;
    }
}

// A day of one ranging pass a second, five beacons each, is within the caps;
// so is a timeline exactly at them.
TEST(ScenarioLoaderTest, ADayOfRangingIsWithinTheCaps) {
    // Nine events of 9600 passes cover 86400 seconds, a day. Each pass sees 5 beacons and 1
    // watched UUID, 6 sightings, so 518400 in all. The other three sit exactly at a cap: 200000
    // steps, then 10000 * 100 beacon sightings, then 10000 * 100 watched-UUID sightings, each
    // 1000000.
    for (const auto& text : {rangingTimeline(9, 9600, 5, "", 1), rangingTimeline(20, 10000, 0),
                             rangingTimeline(1, 10000, 100), rangingTimeline(1, 10000, 0, "", 100)}) {
        const auto result = host::ScenarioLoader::parse(text, "day", ".");
        EXPECT_TRUE(result.scenario) << result.error;
    }
}

TEST_F(MalformedScenarioTest, ACatalogueFileIsReadBesideTheScenarioAndItsFaultsNameIt) {
    const std::string catalogue =
        write("shop.catalogue.json", R"({"places": [{"placeId": "a", "contents": [{"id": 7, "title": "x"}]}]})");
    // The scenario names its catalogue by a bare file name, which is looked up in the scenario's
    // folder. The error names the catalogue's full path, and its member path starts at places, the
    // catalogue file's own top level.
    const std::string scenario = write("shop.json", R"({"catalogue": "shop.catalogue.json", "timeline": []})");
    auto result = hosttest::run({scenario});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err,
              "orvane-host: " + catalogue + ": places[0].contents[0].id: expected a text, found the number 7\n");

    // Rewriting shop.json keeps the same scenario path. A missing catalogue is reported under the
    // scenario's name and its catalogue member, with the path resolved beside the scenario.
    write("shop.json", R"({"catalogue": "missing.catalogue.json", "timeline": []})");
    result = hosttest::run({scenario});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err.rfind("orvane-host: " + scenario +
                                   ": catalogue: " + (folder / "missing.catalogue.json").string() + ": cannot read: ",
                               0),
              0u)
        << result.err;

    write("shop.catalogue.json", R"({"places": [{"placeId": "a", "contents": [{"id": "x", "title": "A"}]}]})");
    write(
        "shop.json",
        R"({"catalogue": "shop.catalogue.json", "timeline": [{"at": 0, "type": "places", "places": [{"id": "a"}]}]})");
    // With a valid catalogue and a places event for place a at second 0, the run succeeds. Its
    // account lists content x with title A among the contents given to foreground consumers.
    result = hosttest::run({scenario});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find("contents  to foreground consumers: x \"A\""), std::string::npos) << result.out;
}

TEST_F(MalformedScenarioTest, BadCommandLinesAndMissingFilesExitTwo) {
    // An unknown option is followed by the usage text, and two file names are refused by naming
    // both. A missing file and a folder are refused only when the command tries to read them.
    const auto cases = std::vector<std::pair<std::vector<std::string>, std::string>>{
        {{"--bogus"}, "orvane-host: unknown option --bogus\nusage: "},
        {{"a.json", "b.json"}, "orvane-host: one scenario file at most (got a.json and b.json)\n"},
        {{(folder / "absent.json").string()}, "orvane-host: " + (folder / "absent.json").string() + ": cannot read: "},
        {{folder.string()}, "orvane-host: " + folder.string() + ": cannot read: it is a folder, not a regular file\n"},
    };
    for (const auto& [arguments, error] : cases) {
        SCOPED_TRACE(arguments.front());
        const auto result = hosttest::run(arguments);
        EXPECT_EQ(result.code, 2);
        EXPECT_EQ(result.err.rfind(error, 0), 0u) << result.err;
    }
    const auto help = hosttest::run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out, host::HostCommand::usage());
    const auto version = hosttest::run({"--version"});
    EXPECT_EQ(version.code, 0);
    // ORVANE_PROJECT_VERSION is pasted as a string literal between the two parts of the expected
    // line.
    EXPECT_EQ(version.out, "orvane-host, kit version " ORVANE_PROJECT_VERSION "\n");
}

TEST(ScenarioLoaderTest, RegionEventsNameTheKitsRegions) {
    const auto result = host::ScenarioLoader::parse(
        R"({"settings": {"beacons": {"uuids": ["5a4bcfce-174e-4bac-a814-092e77f6b7e5"]}},
            "catalogue": {"places": []},
            "timeline": [{"at": 0, "type": "enterRegion", "uuid": "5A4BCFCE-174E-4BAC-A814-092E77F6B7E5"},
                         {"at": 0, "type": "exitRegion", "uuid": "5a4bcfce-174e-4bac-a814-092e77f6b7e5", "major": 1, "minor": 20},
                         {"at": 0, "type": "exitRegion", "identifier": "elsewhere"}]})",
        "inline", ".");
    // ASSERT stops the test here, so the timeline is never indexed on a scenario that failed to
    // load.
    ASSERT_TRUE(result.scenario) << result.error;
    const auto& timeline = result.scenario->timeline;
    // A UUID region keeps the UUID as configured; a beacon's region uses the canonical form.
    EXPECT_EQ(timeline[0].regionIdentifier,
              "com.tandrel.orvane.beacon.region.uuid.5a4bcfce-174e-4bac-a814-092e77f6b7e5");
    // Major 1 and minor 20 follow the upper-cased UUID as .1.20, although the event spelled the
    // UUID in lower case.
    EXPECT_EQ(timeline[1].regionIdentifier,
              "com.tandrel.orvane.beacon.region.beacon.5A4BCFCE-174E-4BAC-A814-092E77F6B7E5.1.20");
    EXPECT_EQ(timeline[2].regionIdentifier, "elsewhere");
}

} // namespace

} // namespace ORVANE_UNITY_ID

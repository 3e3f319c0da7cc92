/*
 * Reads a scenario from JSON text or a file into a Scenario. It checks every member against a
 * fixed set of names, types and ranges, and turns the first problem into one message that gives
 * the source and the member path. parse reads the settings, then the catalogue (inline, or from a
 * file found relative to the scenario's folder), then each timeline event, keeping running totals
 * of steps and sightings against caps. Each check goes through a Node, which carries the value
 * with its path. Any failure throws BadInput, and parse catches it and returns it as a Result with
 * no scenario.
 */
#include "host/ScenarioLoader.hpp"

#include "OrvaneBeaconDetection/ranging/BeaconRegionManager.hpp"
#include "OrvaneCommon/InputText.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "OrvaneCommon/PlaceBeacon.hpp"
#include "host/ErrorText.hpp"
#include "VayloAnalytics/model/log/LogSubType.hpp"
#include "host/JsonReader.hpp"
#include "OrvaneActions/extensions/JsonValueDecoder.hpp"
#include "platform/FileRead.hpp"
#include "platform/Uuid.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>
#include <map>
#include <optional>

namespace host {
namespace {

using json = nlohmann::json;

// Scenario times and durations stay within this many seconds (11.5 days).
constexpr double kMaxSeconds = 1.0e6;
// Caps both the passes of a rangeBeacons event and the records of a logRecord event.
constexpr int kMaxRepeat = 10000;
// The work a timeline asks of the host, whose time and account grow with it:
// steps (each event one, and each ranging pass of a repeated ranging event
// one more) and sightings (each beacon of each ranging pass, and each UUID
// of the settings, whose region may range it; each place of a places event).
// A day of one ranging pass a second, five beacons each, one UUID, is 86,400
// steps and 518,400 sightings.
constexpr std::int64_t kMaxSteps = 200000;
// parse checks both caps after each event, so the error points at the first event that goes over.
constexpr std::int64_t kMaxSightings = 1000000;
// 16 MiB, the largest file readRegularFile will return, for scenario files and catalogue files
// alike.
constexpr std::size_t kMaxFileBytes = 16u * 1024u * 1024u;
// Contents of the whole catalogue: a place entered hands all of its contents
// to the kit, which may schedule each as a notification. 100,000 contents
// entered at once play in under ten seconds of CPU (Release build).
constexpr std::size_t kMaxContents = 100000;
// A catalogue path, as written in the scenario.
constexpr std::size_t kMaxPathBytes = 1024;
// Shown inside the error message for a bad UUID, with its quotes, so it reads as the JSON text to
// write.
const char* const kUuidExample = "\"B9407F30-F5F8-466E-AFF9-25556B57FE6D\"";

// Only parse catches this, so every reader below can stop at the first error without returning a
// status up through its callers.
struct BadInput {
    std::string message;
};

// A JSON value and where it is: the file and the member path.
struct Node {
    // Node keeps references, not copies: the document and the source text must outlive every Node
    // built from them.
    const json& value;
    // The member path used in messages, such as "timeline[2].at"; it is empty at the top level.
    std::string path;
    const std::string& source;

    // value.at throws if the member is absent, so callers check has() or call required() first.
    // The name is shortened so a very long key cannot flood the message. Example: path "settings"
    // with name "beacons" gives "settings.beacons", and an empty path with "catalogue" gives
    // "catalogue".
    Node child(const std::string& name) const {
        const std::string shown = ErrorText::shortened(name);
        return {value.at(name), path.empty() ? shown : path + "." + shown, source};
    }
    // Example: path "timeline" with index 2 gives "timeline[2]".
    Node element(std::size_t index) const {
        return {value.at(index), path + "[" + std::to_string(index) + "]", source};
    }
};

// The message reads "<source>: <path>: <message>", with "top level" when the path is empty.
[[noreturn]] void fail(const Node& node, const std::string& message) {
    // Member names and ids come from the file: control characters in them
    // would act on the terminal.
    throw BadInput{
        ErrorText::printable(node.source + ": " + (node.path.empty() ? "top level" : node.path) + ": " + message)};
}

// Names the value that was found, for messages. Objects, lists and null are named only by their
// kind, so a large value is never printed. Scalars are written through InputText::describe, capped
// at kMaxShownBytes.
std::string shown(const json& value) {
    switch (value.type()) {
    case json::value_t::object: return "an object";
    case json::value_t::array: return "a list";
    case json::value_t::null: return "null";
    default: break;
    }
    // A scalar: short, and safe to write out.
    const std::string text = orvane::InputText::describe(value, ErrorText::kMaxShownBytes);
    if (value.is_string()) return "the text " + text;
    if (value.is_boolean()) return text;
    // Only numbers reach this line: strings and booleans returned above.
    return "the number " + text;
}

[[noreturn]] void expected(const Node& node, const std::string& what) {
    fail(node, "expected " + what + ", found " + shown(node.value));
}

// Example: {"png", "html"} gives "\"png\", \"html\"".
std::string quotedList(std::initializer_list<const char*> names) {
    std::string text;
    for (const char* name : names) text += std::string(text.empty() ? "" : ", ") + "\"" + name + "\"";
    return text;
}

// Checks that `node` is an object whose members are all among `allowed`.
void object(const Node& node, std::initializer_list<const char*> allowed, const std::string& what) {
    // A value that is not an object fails here, before its members are read.
    if (!node.value.is_object()) expected(node, what);
    // Only unknown members are checked here; members that must be present are checked later
    // through required().
    for (const auto& [key, value] : node.value.items()) {
        bool known = false;
        for (const char* name : allowed) known = known || key == name;
        if (!known) {
            fail(node.child(key), "unknown member; expected one of " + quotedList(allowed));
        }
    }
}

// nlohmann's contains is false on a value that is not an object, so callers check the shape first,
// through object() or is_object().
bool has(const Node& node, const char* name) {
    return node.value.contains(name);
}

Node required(const Node& node, const char* name, const std::string& what) {
    if (!has(node, name)) fail(node, "missing member \"" + std::string(name) + "\" (" + what + ")");
    return node.child(name);
}

// Ids and paths pass allowEmpty = false; titles and bodies may be empty.
std::string text(const Node& node, bool allowEmpty = true) {
    if (!node.value.is_string()) expected(node, "a text");
    std::string value = node.value.get<std::string>();
    if (!allowEmpty && value.empty()) expected(node, "a text that is not empty");
    return value;
}

bool boolean(const Node& node) {
    if (!node.value.is_boolean()) expected(node, "true or false");
    return node.value.get<bool>();
}

// Both bounds are inclusive. Integers in the JSON are accepted and read as doubles. NaN and
// infinities are rejected before the range test.
double number(const Node& node, double min, double max, const std::string& what) {
    if (!node.value.is_number()) expected(node, what);
    const double value = node.value.get<double>();
    if (!std::isfinite(value) || value < min || value > max) expected(node, what);
    return value;
}

// A float such as 3.0 is not an integer in nlohmann's model, so it fails here.
std::int64_t integer(const Node& node, std::int64_t min, std::int64_t max, const std::string& what) {
    if (!node.value.is_number_integer()) expected(node, what);
    const bool isUnsigned = node.value.is_number_unsigned();
    // An unsigned value is tested before it is read as signed, because a value over INT64_MAX
    // would wrap. For example, 18446744073709551615 would read as -1 and could fall inside the
    // range.
    if (isUnsigned && node.value.get<std::uint64_t>() > static_cast<std::uint64_t>(max)) expected(node, what);
    const std::int64_t value = node.value.get<std::int64_t>();
    if (value < min || value > max) expected(node, what);
    return value;
}

std::string choice(const Node& node, std::initializer_list<const char*> names) {
    const std::string what = "one of " + quotedList(names);
    if (!node.value.is_string()) expected(node, what);
    const std::string value = node.value.get<std::string>();
    for (const char* name : names) {
        if (value == name) return value;
    }
    // expected never returns, so control never runs off the end without a value.
    expected(node, what);
}

const json& list(const Node& node, const std::string& what) {
    if (!node.value.is_array()) expected(node, what);
    return node.value;
}

// The UUID is parsed and returned by value. Callers that need the text as written read it from the
// node themselves.
platform::Uuid uuid(const Node& node) {
    const std::string what = "a UUID such as " + std::string(kUuidExample);
    if (!node.value.is_string()) expected(node, what);
    auto parsed = platform::Uuid::parse(node.value.get<std::string>());
    if (!parsed) expected(node, what);
    return *parsed;
}

// The range 0 to 65535 fits std::uint16_t exactly, so the cast never wraps.
std::uint16_t beaconNumber(const Node& node) {
    return static_cast<std::uint16_t>(integer(node, 0, 65535, "a whole number from 0 to 65535"));
}

// Writes limits and times in messages with the kit's own number text.
std::string secondsText(double value) {
    return orvane::NumberUtils::doubleText(value);
}

// ---------------------------------------------------------------- settings

// The host makes each scripted PNG at start: its sides and the number of
// addresses are kept small.
constexpr std::int64_t kMaxImageSide = 2048;
// Caps the number of addresses in "images"; each png address is also limited to kMaxImageSide on
// each side.
constexpr std::size_t kMaxImages = 64;

// "kind" is read first because it decides which members are allowed. For example, {"kind": "slow",
// "delay": 1} is rejected, and width and height are accepted only for png. A png without sizes
// keeps ScriptedImage's defaults.
void readImages(const Node& node, std::map<std::string, ScriptedImage>& images) {
    if (!node.value.is_object()) expected(node, "an object of image addresses");
    if (node.value.size() > kMaxImages) {
        fail(node, "over the cap of " + std::to_string(kMaxImages) + " image addresses");
    }
    const std::string side = "a whole number of pixels from 1 to " + std::to_string(kMaxImageSide);
    for (const auto& [address, value] : node.value.items()) {
        const Node image = node.child(address);
        if (address.empty()) fail(image, "expected an image address, found an empty text");
        // Checking the shape and "kind" together means a missing kind gets a message that shows
        // the whole expected object.
        if (!image.value.is_object() || !has(image, "kind")) {
            expected(image, "an image object {\"kind\": \"png\", \"html\", \"missing\" or \"slow\"}");
        }
        const std::string kind = choice(image.child("kind"), {"png", "html", "missing", "slow"});
        ScriptedImage read;
        if (kind == "png") {
            object(image, {"kind", "width", "height", "delay"}, "an image object");
            if (has(image, "width")) {
                read.width = static_cast<std::uint32_t>(integer(image.child("width"), 1, kMaxImageSide, side));
            }
            if (has(image, "height")) {
                read.height = static_cast<std::uint32_t>(integer(image.child("height"), 1, kMaxImageSide, side));
            }
        } else if (kind == "slow") {
            read.kind = ScriptedImage::Kind::slow;
            object(image, {"kind"}, "an image object (a slow address has only \"kind\")");
        } else {
            // Any kind other than png and slow is html or missing, because choice has already
            // limited the value to four names.
            read.kind = kind == "html" ? ScriptedImage::Kind::html : ScriptedImage::Kind::missing;
            object(image, {"kind", "delay"}, "an image object (\"width\" and \"height\" are for a png)");
        }
        // The member checks above mean a slow image never reaches here with a delay.
        if (has(image, "delay")) {
            read.delay = number(image.child("delay"), 0, 3600, "a number of seconds from 0 to 3600");
        }
        images.emplace(address, read);
    }
}

// Every member is optional. Absent members keep ScenarioSettings' defaults, and present ones are
// range-checked where they are read.
void readSettings(const Node& node, ScenarioSettings& settings) {
    object(node,
           {"launchState", "grantsBackgroundTime", "beacons", "provider", "motion", "backgroundSynchro",
            "notifications", "inApp", "images", "speech", "analytics", "deviceStatusLogs"},
           "an object of settings");
    if (has(node, "launchState")) {
        // Only "background" sets the flag; "foreground" leaves it false.
        settings.launchInBackground = choice(node.child("launchState"), {"foreground", "background"}) == "background";
    }
    if (has(node, "grantsBackgroundTime")) settings.grantsBackgroundTime = boolean(node.child("grantsBackgroundTime"));
    if (has(node, "beacons")) {
        const Node beacons = node.child("beacons");
        object(beacons,
               {"uuids", "listSize", "securityDelayBeforeDispatching", "maxDelayToWaitBeforeStoppingRanging",
                "scanInForeground", "scanInBackground"},
               "an object of beacon settings");
        if (has(beacons, "uuids")) {
            const Node uuids = beacons.child("uuids");
            list(uuids, "a list of UUIDs");
            for (std::size_t i = 0; i < uuids.value.size(); ++i) {
                // Each entry must parse as a UUID, but the text is stored as written, not in
                // canonical form. regionIdentifier names a UUID region by this text. Duplicates
                // are kept in the list.
                uuid(uuids.element(i));
                settings.uuids.push_back(uuids.value[i].get<std::string>());
            }
        }
        if (has(beacons, "listSize")) {
            // 0 is allowed and, per the message, means no limit.
            settings.listSize = integer(beacons.child("listSize"), 0, 1000, "a whole number from 0 (no limit) to 1000");
        }
        // The same message serves both delay members.
        const std::string delay = "a number of seconds from 0 to " + secondsText(kMaxSeconds);
        if (has(beacons, "securityDelayBeforeDispatching")) {
            settings.securityDelayBeforeDispatching =
                number(beacons.child("securityDelayBeforeDispatching"), 0, kMaxSeconds, delay);
        }
        if (has(beacons, "maxDelayToWaitBeforeStoppingRanging")) {
            settings.maxDelayToWaitBeforeStoppingRanging =
                number(beacons.child("maxDelayToWaitBeforeStoppingRanging"), 0, kMaxSeconds, delay);
        }
        if (has(beacons, "scanInForeground")) settings.scanInForeground = boolean(beacons.child("scanInForeground"));
        if (has(beacons, "scanInBackground")) settings.scanInBackground = boolean(beacons.child("scanInBackground"));
    }
    if (has(node, "provider")) {
        const Node provider = node.child("provider");
        object(provider, {"latency", "backoff"}, "an object of provider settings");
        if (has(provider, "latency")) {
            settings.providerLatency = number(provider.child("latency"), 0, 3600, "a number of seconds from 0 to 3600");
        }
        if (has(provider, "backoff")) settings.providerBackoff = boolean(provider.child("backoff"));
    }
    if (has(node, "motion")) {
        const Node motion = node.child("motion");
        object(motion, {"enabled"}, "an object of motion settings");
        if (has(motion, "enabled")) settings.motionEnabled = boolean(motion.child("enabled"));
    }
    if (has(node, "backgroundSynchro")) {
        const Node synchro = node.child("backgroundSynchro");
        object(synchro, {"duration"}, "an object of background synchronisation settings");
        // Giving "backgroundSynchro" at all turns it on, so its duration is required.
        settings.backgroundSynchroDuration = number(required(synchro, "duration", "seconds the synchronisation takes"),
                                                    0, 3600, "a number of seconds from 0 to 3600");
    }
    if (has(node, "notifications")) {
        const Node notifications = node.child("notifications");
        object(notifications, {"enabled", "accumulate", "filters"}, "an object of notification settings");
        if (has(notifications, "enabled")) settings.notificationsEnabled = boolean(notifications.child("enabled"));
        if (has(notifications, "accumulate")) {
            settings.notificationsAccumulate = boolean(notifications.child("accumulate"));
        }
        if (has(notifications, "filters")) {
            const Node filters = notifications.child("filters");
            list(filters, "a list of filter entries {\"name\", \"parameters\"}");
            for (std::size_t i = 0; i < filters.value.size(); ++i) {
                const Node filter = filters.element(i);
                // The kit's own decoder reads the entry; what it cannot read is the host's error.
                std::string reason;
                // The kit's decoder returns null with a reason on failure. The reason is shortened
                // to 200 bytes before it goes into the message.
                auto parameters = orvane::NotificationFilterParameters::fromJson(filter.value, &reason);
                if (!parameters) {
                    fail(filter, "expected a filter entry {\"name\": a text, \"parameters\": an object}: " +
                                     ErrorText::shortened(reason, 200));
                }
                settings.notificationFilters.push_back(std::move(parameters));
            }
        }
    }
    if (has(node, "inApp")) {
        const Node inApp = node.child("inApp");
        object(inApp, {"answer", "takeDown", "finishAfter"}, "an object of in-app listener settings");
        // "show" sets inAppShows to true and "refuse" sets it to false; takeDown maps "agree" and
        // "refuse" the same way.
        if (has(inApp, "answer")) settings.inAppShows = choice(inApp.child("answer"), {"show", "refuse"}) == "show";
        if (has(inApp, "takeDown")) {
            settings.inAppAgreesToTakeDown = choice(inApp.child("takeDown"), {"agree", "refuse"}) == "agree";
        }
        if (has(inApp, "finishAfter")) {
            settings.inAppFinishAfter =
                number(inApp.child("finishAfter"), 0, 3600, "a number of seconds from 0 to 3600");
        }
    }
    if (has(node, "images")) readImages(node.child("images"), settings.images);
    if (has(node, "deviceStatusLogs")) settings.deviceStatusLogs = boolean(node.child("deviceStatusLogs"));
    if (has(node, "speech")) {
        const Node speech = node.child("speech");
        object(speech, {"enabled", "rate", "pitch"}, "an object of speech settings");
        SpeechSettings read;
        if (has(speech, "enabled")) read.enabled = boolean(speech.child("enabled"));
        if (has(speech, "rate")) {
            // Rate runs from 0 to 1 and pitch from 0.5 to 2, both inclusive. Giving "speech" at
            // all sets the optional, even when it holds only defaults.
            read.rate = number(speech.child("rate"), 0, 1, "a speech rate from 0 to 1");
        }
        if (has(speech, "pitch")) {
            read.pitch = number(speech.child("pitch"), 0.5, 2, "a pitch from 0.5 to 2");
        }
        settings.speech = read;
    }
    if (has(node, "analytics")) {
        const Node analytics = node.child("analytics");
        object(analytics, {"settings", "serverLatency", "serverClockAhead", "waitForOptins"},
               "an object of analytics settings");
        AnalyticsSettings read;
        // Any JSON: the kit's updater says what it refuses.
        if (has(analytics, "settings")) read.document = analytics.child("settings").value.dump();
        if (has(analytics, "serverLatency")) {
            read.serverLatency =
                number(analytics.child("serverLatency"), 0, 3600, "a number of seconds from 0 to 3600");
        }
        if (has(analytics, "serverClockAhead")) {
            read.serverClockAhead =
                number(analytics.child("serverClockAhead"), -86400, 86400, "a number of seconds from -86400 to 86400");
        }
        if (has(analytics, "waitForOptins")) read.waitForOptins = boolean(analytics.child("waitForOptins"));
        settings.analytics = read;
    }
}

// ---------------------------------------------------------------- catalogue

// A content's notification waits at most a day in proximity.
constexpr std::int64_t kMaxDwellMilliseconds = 86'400'000;

// Only "id" is required, and it must not be empty. start and end are each range-checked on their
// own.
CatalogueCampaign readCampaign(const Node& node) {
    object(node, {"id", "start", "end", "intervals", "filters"}, "a campaign object with \"id\"");
    const std::string when = "a number of scenario seconds from 0 to " + secondsText(kMaxSeconds);
    CatalogueCampaign campaign;
    campaign.id = text(required(node, "id", "the campaign's id"), false);
    if (has(node, "start")) campaign.start = number(node.child("start"), 0, kMaxSeconds, when);
    if (has(node, "end")) campaign.end = number(node.child("end"), 0, kMaxSeconds, when);
    if (has(node, "intervals")) {
        const Node intervals = node.child("intervals");
        list(intervals, "a list of intervals {start, end}");
        for (std::size_t i = 0; i < intervals.value.size(); ++i) {
            const Node interval = intervals.element(i);
            object(interval, {"start", "end"}, "an interval object {start, end}");
            CatalogueInterval read;
            if (has(interval, "start")) read.start = number(interval.child("start"), 0, kMaxSeconds, when);
            if (has(interval, "end")) read.end = number(interval.child("end"), 0, kMaxSeconds, when);
            campaign.intervals.push_back(read);
        }
    } else {
        // Open from the start.
        campaign.intervals.push_back(CatalogueInterval{});
    }
    if (has(node, "filters")) {
        const Node filters = node.child("filters");
        // decodeMap yields nothing when the value cannot be read as a map, and that becomes the
        // "expected" error here.
        auto map = orvane::JsonValueDecoder::decodeMap(filters.value);
        if (!map) expected(filters, "an object of campaign filter settings");
        campaign.filters = std::move(*map);
    }
    return campaign;
}

// contentPaths records the member path where each content id first appeared, so a duplicate id
// anywhere in the catalogue is reported with both places. contentCount runs over all places, not
// per place.
void readCatalogue(const Node& node, Catalogue& catalogue) {
    object(node, {"places"}, "a catalogue object with \"places\"");
    const Node places = required(node, "places", "a list of places with their contents");
    list(places, "a list of places with their contents");
    std::map<std::string, std::string> contentPaths; // content id -> where first seen
    std::size_t contentCount = 0;
    for (std::size_t i = 0; i < places.value.size(); ++i) {
        const Node place = places.element(i);
        object(place, {"name", "placeId", "beacon", "contents"}, "a place object");
        CatalogueEntry entry;
        if (has(place, "name")) entry.name = text(place.child("name"));
        // The two has() results are equal when both members are present or both are absent, and
        // either case is an error.
        if (has(place, "placeId") == has(place, "beacon")) {
            fail(place, "expected exactly one of \"placeId\" (a place id) and \"beacon\" ({uuid, major, minor})");
        }
        if (has(place, "placeId")) {
            entry.placeId = text(place.child("placeId"), false);
        } else {
            const Node beacon = place.child("beacon");
            object(beacon, {"uuid", "major", "minor"}, "a beacon object {uuid, major, minor}");
            platform::Beacon seen;
            seen.proximityUUID = uuid(required(beacon, "uuid", "the beacon's proximity UUID"));
            seen.major = beaconNumber(required(beacon, "major", "the beacon's major"));
            seen.minor = beaconNumber(required(beacon, "minor", "the beacon's minor"));
            // The id the kit gives the place of that beacon.
            entry.placeId = orvane::PlaceBeacon(seen).getId();
        }
        const Node contents = required(place, "contents", "a list of contents, possibly empty");
        list(contents, "a list of contents");
        for (std::size_t j = 0; j < contents.value.size(); ++j) {
            const Node content = contents.element(j);
            // The pre-increment counts this content, so the 100,001st one fails, at its own path.
            if (++contentCount > kMaxContents) {
                fail(content, "over the cap of " + std::to_string(kMaxContents) + " contents in the whole catalogue");
            }
            object(content,
                   {"id", "title", "message", "url", "image", "dwellTime", "exit", "persistent", "group", "campaign",
                    "inApp", "conditions", "customConditions", "actionProximity"},
                   "a content object");
            CatalogueContent item;
            item.id = text(required(content, "id", "the content's id"), false);
            item.title = text(required(content, "title", "the content's title"));
            if (has(content, "message")) item.message = text(content.child("message"));
            if (has(content, "url")) item.url = text(content.child("url"));
            if (has(content, "image")) item.image = text(content.child("image"));
            if (has(content, "dwellTime")) {
                item.dwellTime = static_cast<int>(
                    integer(content.child("dwellTime"), 0, kMaxDwellMilliseconds,
                            "a number of milliseconds from 0 to " + std::to_string(kMaxDwellMilliseconds)));
            }
            if (has(content, "exit")) item.exit = boolean(content.child("exit"));
            if (has(content, "persistent")) item.persistent = boolean(content.child("persistent"));
            if (has(content, "group")) item.group = text(content.child("group"));
            if (has(content, "campaign")) item.campaign = readCampaign(content.child("campaign"));
            if (has(content, "inApp")) item.inApp = boolean(content.child("inApp"));
            if (has(content, "conditions")) item.conditions = text(content.child("conditions"));
            if (has(content, "customConditions")) item.customConditions = text(content.child("customConditions"));
            if (has(content, "actionProximity")) {
                const std::string wanted =
                    choice(content.child("actionProximity"), {"unknown", "immediate", "near", "far"});
                // unknown maps to 0, immediate to 1, near to 2, and far to 3.
                item.actionProximity = wanted == "immediate" ? 1 : wanted == "near" ? 2 : wanted == "far" ? 3 : 0;
            }
            const Node idNode = content.child("id");
            // emplace keeps the first path when the id is already present, and the error then
            // names both places.
            auto [it, inserted] = contentPaths.emplace(item.id, idNode.path);
            if (!inserted)
                fail(idNode, "content id \"" + ErrorText::shortened(item.id) + "\" is already used at " + it->second);
            entry.contents.push_back(std::move(item));
        }
        // The id is copied before entry is moved into add, because the error message still needs
        // it.
        const std::string placeId = entry.placeId;
        // add returns false when the place id is already in the catalogue, including when two
        // beacon entries give the same id.
        if (!catalogue.add(std::move(entry)))
            fail(place, "place \"" + ErrorText::shortened(placeId) + "\" is already in the catalogue");
    }
}

// ---------------------------------------------------------------- timeline

// Every event type, in the order errors list them.
constexpr EventType kEventTypes[] = {EventType::foreground,
                                     EventType::background,
                                     EventType::enterRegion,
                                     EventType::exitRegion,
                                     EventType::rangeBeacons,
                                     EventType::motion,
                                     EventType::providerFailure,
                                     EventType::places,
                                     EventType::authorization,
                                     EventType::expireBackgroundTasks,
                                     EventType::note,
                                     EventType::advance,
                                     EventType::tapNotification,
                                     EventType::dismissNotification,
                                     EventType::remoteNotification,
                                     EventType::notificationSettings,
                                     EventType::refuseNotifications,
                                     EventType::finishInAppAction,
                                     EventType::location,
                                     EventType::visit,
                                     EventType::nearbyPlace,
                                     EventType::optin,
                                     EventType::analyticsSettings,
                                     EventType::logRecord,
                                     EventType::uploadFailure,
                                     EventType::wifi,
                                     EventType::bluetooth};

// Linear search over kEventTypes, comparing against eventTypeName. A type missing from the array
// can never be read from a file.
std::optional<EventType> eventType(const std::string& name) {
    for (EventType type : kEventTypes) {
        if (name == eventTypeName(type)) return type;
    }
    return std::nullopt;
}

// Builds the list that error messages show, in kEventTypes' order.
std::string eventTypeList() {
    std::string text;
    for (EventType type : kEventTypes) {
        text += std::string(text.empty() ? "" : ", ") + "\"" + eventTypeName(type) + "\"";
    }
    return text;
}

// Every record kind, in the order of their raw values.
std::string logKindList() {
    std::string text;
    // Each raw value below kLogSubTypeCount is dereferenced without a check, so each one must map
    // to a kind.
    for (int raw = 0; raw < vaylo::kLogSubTypeCount; ++raw) {
        text += std::string(text.empty() ? "" : ", ") + "\"" +
                std::string(vaylo::toString(*vaylo::logSubTypeFromRawValue(raw))) + "\"";
    }
    return text;
}

// The UUIDs of the settings as written, by value; the first of equal ones.
using ConfiguredUuids = std::map<platform::Uuid, std::string>;

// Texts that do not parse are skipped. emplace keeps the first text for equal UUIDs, so when a
// UUID is written twice with different letter case, the first text wins.
ConfiguredUuids configuredUuids(const ScenarioSettings& settings) {
    ConfiguredUuids configured;
    for (const auto& written : settings.uuids) {
        if (auto uuid = platform::Uuid::parse(written)) configured.emplace(*uuid, written);
    }
    return configured;
}

// The platform region that a region event names.
std::string regionIdentifier(const Node& event, const ConfiguredUuids& configured) {
    const std::string root = orvane::BeaconRegionManager::kRegionRoot;
    // An explicit identifier is used verbatim and cannot be combined with uuid, major or minor.
    if (has(event, "identifier")) {
        if (has(event, "uuid") || has(event, "major") || has(event, "minor")) {
            fail(event, "expected either \"identifier\" or \"uuid\" (with \"major\" and \"minor\" for one beacon), "
                        "not both");
        }
        return text(event.child("identifier"), false);
    }
    const Node uuidNode = required(event, "uuid", "the region's proximity UUID, or \"identifier\"");
    const platform::Uuid id = uuid(uuidNode);
    // The two has() results differ when exactly one of major and minor is given, and that is
    // rejected.
    if (has(event, "major") != has(event, "minor")) {
        fail(event, "expected both \"major\" and \"minor\" (a beacon's region) or neither (the UUID's region)");
    }
    if (has(event, "major")) {
        const auto major = beaconNumber(event.child("major"));
        const auto minor = beaconNumber(event.child("minor"));
        // A beacon region uses the UUID's canonical text from uuidString, not the text as written.
        // Example: major 1 and minor 2 give root + ".region.beacon.<uuid>.1.2".
        return root + ".region.beacon." + id.uuidString() + "." + std::to_string(major) + "." + std::to_string(minor);
    }
    // The kit names a UUID region by the UUID text as configured.
    if (auto it = configured.find(id); it != configured.end()) return root + ".region.uuid." + it->second;
    return root + ".region.uuid." + uuidNode.value.get<std::string>();
}

// "lat" and "lng" of a motion event, in degrees.
void readPoint(const Node& event, TimelineEvent& result) {
    result.latitude = number(required(event, "lat", "the latitude in degrees"), -90, 90, "degrees from -90 to 90");
    result.longitude =
        number(required(event, "lng", "the longitude in degrees"), -180, 180, "degrees from -180 to 180");
}

// Reads "at" and "type" first, then only the members that belong to that type. Members of other
// types keep TimelineEvent's defaults. It does not check event order; parse does that.
TimelineEvent readEvent(const Node& event, const ConfiguredUuids& configured, const Catalogue& catalogue) {
    if (!event.value.is_object()) expected(event, "an event object with \"at\" and \"type\"");
    TimelineEvent result;
    result.at = number(required(event, "at", "the event's time in seconds"), 0, kMaxSeconds,
                       "a number of seconds from 0 to " + secondsText(kMaxSeconds));
    const Node typeNode = required(event, "type", "the event's type: one of " + eventTypeList());
    // A type that is not a string and an unknown name get the same message, which lists every
    // type.
    if (!typeNode.value.is_string()) expected(typeNode, "one of " + eventTypeList());
    const auto type = eventType(typeNode.value.get<std::string>());
    if (!type) expected(typeNode, "one of " + eventTypeList());
    result.type = *type;

    switch (result.type) {
    case EventType::foreground:
    case EventType::background:
    case EventType::expireBackgroundTasks:
    case EventType::notificationSettings:
    case EventType::finishInAppAction:
    // Types that carry no data accept only "at" and "type".
    case EventType::advance: object(event, {"at", "type"}, "an event object"); break;
    case EventType::tapNotification:
    case EventType::dismissNotification:
        object(event, {"at", "type", "id"}, "an event object");
        // Without "id", notificationId stays empty, which Scenario.hpp defines as the latest
        // delivered notification.
        if (has(event, "id")) result.notificationId = text(event.child("id"), false);
        break;
    case EventType::remoteNotification:
        object(event, {"at", "type", "id", "title", "body", "content"}, "an event object");
        result.notificationId = text(required(event, "id", "the notification's identifier"), false);
        result.notificationTitle = text(required(event, "title", "the notification's title"));
        if (has(event, "body")) result.notificationBody = text(event.child("body"));
        if (has(event, "content")) {
            const Node content = event.child("content");
            result.notificationContent = text(content, false);
            // This works only because parse reads the catalogue before the timeline.
            if (catalogue.findContent(*result.notificationContent).second == nullptr) {
                fail(content,
                     "no content \"" + ErrorText::shortened(*result.notificationContent) + "\" in the catalogue");
            }
        }
        break;
    case EventType::refuseNotifications:
        object(event, {"at", "type", "count", "allowed"}, "an event object");
        if (has(event, "allowed")) result.notificationsAllowed = boolean(event.child("allowed"));
        // Worked cases: {"count": 3} refuses 3 adds. {} refuses 1 add. {"allowed": false} refuses
        // none, because the optional is set and refuseCount stays 0.
        if (has(event, "count")) {
            result.refuseCount =
                static_cast<int>(integer(event.child("count"), 1, 1000, "a whole number from 1 to 1000"));
        } else if (!result.notificationsAllowed) {
            result.refuseCount = 1;
        }
        break;
    case EventType::enterRegion:
    case EventType::exitRegion:
        object(event, {"at", "type", "uuid", "major", "minor", "identifier"}, "an event object");
        // See regionIdentifier for how identifier, uuid, major and minor become one platform
        // region name.
        result.regionIdentifier = regionIdentifier(event, configured);
        break;
    case EventType::rangeBeacons: {
        object(event, {"at", "type", "beacons", "repeat", "interval"}, "an event object");
        const Node beacons = required(event, "beacons", "the list of beacons seen, possibly empty");
        list(beacons, "a list of beacons {uuid, major, minor, rssi}");
        for (std::size_t i = 0; i < beacons.value.size(); ++i) {
            const Node beacon = beacons.element(i);
            object(beacon, {"uuid", "major", "minor", "rssi", "accuracy"},
                   "a beacon object {uuid, major, minor, rssi}");
            RangedBeacon seen;
            seen.uuid = uuid(required(beacon, "uuid", "the beacon's proximity UUID"));
            seen.major = beaconNumber(required(beacon, "major", "the beacon's major"));
            seen.minor = beaconNumber(required(beacon, "minor", "the beacon's minor"));
            // The range -127 to 0 is in dBm, and the value is required for each beacon seen.
            seen.rssi = static_cast<int>(integer(required(beacon, "rssi", "the signal strength in dBm"), -127, 0,
                                                 "a signal strength in dBm, a whole number from -127 to 0"));
            if (has(beacon, "accuracy")) {
                // Without "accuracy", the beacon keeps RangedBeacon's -1.
                seen.accuracy = number(beacon.child("accuracy"), 0, 1000, "a distance in metres from 0 to 1000");
            }
            result.beacons.push_back(seen);
        }
        if (has(event, "repeat")) {
            result.repeat = static_cast<int>(integer(event.child("repeat"), 1, kMaxRepeat,
                                                     "a number of passes from 1 to " + std::to_string(kMaxRepeat)));
        }
        if (has(event, "interval")) {
            // The lower bound of 0.001 s keeps two passes of one event at different times.
            result.interval = number(event.child("interval"), 0.001, 3600, "a number of seconds from 0.001 to 3600");
        }
        break;
    }
    case EventType::motion: {
        object(event, {"at", "type", "activity", "confidence"}, "an event object");
        result.activity = choice(required(event, "activity", "the activity the device reports"),
                                 {"stationary", "walking", "running", "automotive", "cycling", "unknown"});
        if (has(event, "confidence")) {
            const std::string confidence = choice(event.child("confidence"), {"low", "medium", "high"});
            // low maps to 0, medium to 1, and high to 2. Without "confidence", the default of 2
            // stays.
            result.confidence = confidence == "low" ? 0 : confidence == "medium" ? 1 : 2;
        }
        break;
    }
    case EventType::providerFailure:
        object(event, {"at", "type", "kind", "duration"}, "an event object");
        // Both kind and duration are required. A duration of 0 is accepted.
        result.failureKind = choice(required(event, "kind", "\"backend\" or \"network\""), {"backend", "network"});
        result.duration = number(required(event, "duration", "how many seconds the failure lasts"), 0, kMaxSeconds,
                                 "a number of seconds from 0 to " + secondsText(kMaxSeconds));
        break;
    case EventType::places: {
        object(event, {"at", "type", "places"}, "an event object");
        const Node places = required(event, "places", "the places the host's detector reports, possibly none");
        list(places, "a list of places {id, distance}");
        for (std::size_t i = 0; i < places.value.size(); ++i) {
            const Node place = places.element(i);
            object(place, {"id", "distance"}, "a place object {id, distance}");
            DetectedPlace detected;
            detected.id = text(required(place, "id", "the place's id"), false);
            if (has(place, "distance")) {
                // The upper bound is 1.0e7 metres, though the message states only the lower one.
                detected.distance = number(place.child("distance"), 0, 1.0e7, "a distance in metres from 0");
            }
            result.places.push_back(detected);
        }
        break;
    }
    case EventType::authorization:
        object(event, {"at", "type", "status"}, "an event object");
        // The value is kept as the platform's status name; the host maps it later.
        result.authorization =
            choice(required(event, "status", "the location permission"),
                   {"notDetermined", "restricted", "denied", "authorizedAlways", "authorizedWhenInUse"});
        break;
    case EventType::location:
        object(event, {"at", "type", "lat", "lng", "alt", "accuracy", "speed"}, "an event object");
        readPoint(event, result);
        if (has(event, "alt")) result.altitude = number(event.child("alt"), -1000, 10000, "metres from -1000 to 10000");
        if (has(event, "accuracy")) {
            result.accuracy = number(event.child("accuracy"), 0, 100000, "metres from 0 to 100000");
        }
        if (has(event, "speed")) result.speed = number(event.child("speed"), -1, 1000, "m/s from -1 to 1000");
        break;
    case EventType::visit:
        object(event, {"at", "type", "lat", "lng", "duration"}, "an event object");
        readPoint(event, result);
        result.duration = number(required(event, "duration", "how many seconds before \"at\" the visit began"), 0,
                                 kMaxSeconds, "a number of seconds from 0 to " + secondsText(kMaxSeconds));
        break;
    case EventType::nearbyPlace:
        object(event, {"at", "type", "place", "lat", "lng", "radius", "distance", "duration"}, "an event object");
        readPoint(event, result);
        result.placeId = text(required(event, "place", "the nearby place's id"), false);
        result.radius =
            number(required(event, "radius", "the place's radius in metres"), 0, 1.0e7, "a radius in metres from 0");
        result.distance = number(required(event, "distance", "the device's distance to the place in metres"), 0, 1.0e7,
                                 "a distance in metres from 0");
        if (has(event, "duration")) {
            result.duration = number(event.child("duration"), 0, kMaxSeconds,
                                     "a number of seconds from 0 to " + secondsText(kMaxSeconds));
        }
        break;
    case EventType::wifi:
        object(event, {"at", "type", "on"}, "an event object");
        result.wifiOn = boolean(required(event, "on", "whether the Wi-Fi switch is turned on"));
        break;
    case EventType::bluetooth:
        object(event, {"at", "type", "state"}, "an event object");
        result.bluetoothState =
            choice(required(event, "state", "the Bluetooth radio's state"),
                   {"unknown", "resetting", "unsupported", "unauthorized", "poweredOff", "poweredOn"});
        break;
    case EventType::note:
        object(event, {"at", "type", "text"}, "an event object");
        result.text = text(required(event, "text", "a line of the story"));
        break;
    case EventType::optin:
        object(event, {"at", "type", "optin", "accepted"}, "an event object");
        result.optin =
            choice(required(event, "optin", "\"userData\" or \"deviceStatus\""), {"userData", "deviceStatus"});
        result.accepted = boolean(required(event, "accepted", "the user's answer"));
        break;
    case EventType::analyticsSettings:
        object(event, {"at", "type", "settings"}, "an event object");
        // As in the settings, any JSON is kept as dumped text, and the kit's updater decides what
        // to accept.
        result.document = required(event, "settings", "the settings document delivered").value.dump();
        break;
    case EventType::logRecord:
        object(event, {"at", "type", "kind", "count", "push"}, "an event object");
        {
            // The list of kinds is written out only for an error.
            if (!has(event, "kind"))
                fail(event, "missing member \"kind\" (the record's kind: one of " + logKindList() + ")");
            // The kind must be a string equal to the name of one raw value. The full list is built
            // only for the message.
            const Node kind = event.child("kind");
            bool known = false;
            if (kind.value.is_string()) {
                result.logKind = kind.value.get<std::string>();
                for (int raw = 0; raw < vaylo::kLogSubTypeCount; ++raw) {
                    known = known || result.logKind == vaylo::toString(*vaylo::logSubTypeFromRawValue(raw));
                }
            }
            if (!known) expected(kind, "one of " + logKindList());
        }
        if (has(event, "count")) {
            result.count = static_cast<int>(integer(event.child("count"), 1, kMaxRepeat,
                                                    "a number of records from 1 to " + std::to_string(kMaxRepeat)));
        }
        if (has(event, "push")) result.push = boolean(event.child("push"));
        break;
    case EventType::uploadFailure:
        object(event, {"at", "type", "status", "duration"}, "an event object");
        if (has(event, "status")) {
            // Without "status", failureStatus stays 0, which means the network is down.
            result.failureStatus = static_cast<int>(
                integer(event.child("status"), 300, 599, "an HTTP status from 300 to 599 (none: the network is down)"));
        }
        result.duration = number(required(event, "duration", "how many seconds the failure lasts"), 0, kMaxSeconds,
                                 "a number of seconds from 0 to " + secondsText(kMaxSeconds));
        break;
    }
    return result;
}

// ---------------------------------------------------------------- files

// The file's text, or an error "<path>: cannot read: <reason>".
std::optional<std::string> readFile(const std::filesystem::path& path, std::string& error) {
    // Reads at most kMaxFileBytes. On failure, the platform's reason is reworded so the message
    // reads "<path>: cannot read: <reason>".
    platform::FileRead read = platform::readRegularFile(path, kMaxFileBytes);
    if (read.ok()) return std::move(read.content);
    std::string reason = read.reason;
    if (read.outcome == platform::FileRead::Outcome::missing) {
        reason = "there is no such file";
    } else if (const std::string prefix = "cannot be read: "; reason.rfind(prefix, 0) == 0) {
        reason = reason.substr(prefix.size()); // "Permission denied"
    } else if (reason.rfind("is ", 0) == 0) {
        reason = "it " + reason; // "it is a folder, not a regular file"
    }
    error = path.string() + ": cannot read: " + reason;
    return std::nullopt;
}

json parseJson(const std::string& text, const std::string& source) {
    // JsonReader's error already names the source, so it is passed on unchanged as BadInput.
    JsonReader::Result read = JsonReader::parse(text, source);
    if (!read.document) throw BadInput{read.error};
    return std::move(*read.document);
}

} // namespace

// The scenario's own folder becomes the base for a relative catalogue path.
ScenarioLoader::Result ScenarioLoader::loadFile(const std::filesystem::path& path) {
    std::string error;
    auto text = readFile(path, error);
    if (!text) return {std::nullopt, error};
    return parse(*text, path.string(), path.parent_path());
}

// The order matters: settings come before the timeline, because region events and the sighting
// count use the configured UUIDs, and the catalogue comes before the timeline, because
// remoteNotification checks its content id.
ScenarioLoader::Result ScenarioLoader::parse(const std::string& input, const std::string& source,
                                             const std::filesystem::path& baseFolder) {
    try {
        const json document = parseJson(input, source);
        const Node root{document, "", source};
        object(root, {"name", "description", "settings", "catalogue", "timeline"},
               "a scenario object with \"catalogue\" and \"timeline\"");
        Scenario scenario;
        scenario.source = source;
        if (has(root, "name")) scenario.name = text(root.child("name"));
        if (has(root, "description")) scenario.description = text(root.child("description"));
        if (has(root, "settings")) readSettings(root.child("settings"), scenario.settings);

        const Node catalogue = required(root, "catalogue", "the catalogue object, or the path of a catalogue file");
        if (catalogue.value.is_string()) {
            const std::string name = catalogue.value.get<std::string>();
            // Paths are shown whole in errors: they are kept short, and a NUL
            // would cut the path that the system sees.
            if (name.empty() || name.size() > kMaxPathBytes || name.find('\0') != std::string::npos) {
                expected(catalogue,
                         "the path of a catalogue file (at most " + std::to_string(kMaxPathBytes) + " bytes, no NUL)");
            }
            std::filesystem::path path(name);
            // An absolute path is used as it is.
            if (path.is_relative()) path = baseFolder / path;
            std::string error;
            auto catalogueText = readFile(path, error);
            // The file error is reported at the scenario's "catalogue" member, so the message
            // gives both the scenario source and the catalogue file.
            if (!catalogueText) fail(catalogue, error);
            const json catalogueDocument = parseJson(*catalogueText, path.string());
            // Errors inside the catalogue file use that file's path as their source, with member
            // paths starting from its top level.
            readCatalogue(Node{catalogueDocument, "", path.string()}, scenario.catalogue);
        } else {
            readCatalogue(catalogue, scenario.catalogue);
        }

        const Node timeline = required(root, "timeline", "the list of events");
        list(timeline, "a list of events");
        const ConfiguredUuids configured = configuredUuids(scenario.settings);
        // Each UUID the kit watches may range in every pass.
        const auto watched = static_cast<std::int64_t>(scenario.settings.uuids.size());
        std::int64_t steps = 0;
        std::int64_t sightings = 0;
        for (std::size_t i = 0; i < timeline.value.size(); ++i) {
            const Node event = timeline.element(i);
            TimelineEvent read = readEvent(event, configured, scenario.catalogue);
            const bool analyticsEvent = read.type == EventType::optin || read.type == EventType::analyticsSettings ||
                                        read.type == EventType::logRecord || read.type == EventType::uploadFailure;
            if (analyticsEvent && !scenario.settings.analytics) {
                fail(event.child("type"), "an analytics event needs the settings' member \"analytics\"");
            }
            const bool ranging = read.type == EventType::rangeBeacons;
            // Worked example: a rangeBeacons event with 5 beacons, repeat 3 and one configured
            // UUID adds 3 steps and (5+1)*3 = 18 sightings. A logRecord with count 4 adds 1 step
            // and 4 sightings. Every other type adds 1 step and its places count, which is 0
            // outside places events.
            steps += ranging ? read.repeat : 1;
            sightings += ranging ? (static_cast<std::int64_t>(read.beacons.size()) + watched) * read.repeat
                         : read.type == EventType::logRecord ? read.count
                                                             : static_cast<std::int64_t>(read.places.size());
            if (steps > kMaxSteps) {
                fail(event, "over the cap of " + std::to_string(kMaxSteps) +
                                " steps in the whole timeline (one per event, one per ranging pass of a repeat)");
            }
            if (sightings > kMaxSightings) {
                fail(event, "over the cap of " + std::to_string(kMaxSightings) +
                                " sightings in the whole timeline (one per beacon and one per watched UUID of "
                                "each ranging pass, one per place of a places event, one per record of a logRecord "
                                "event)");
            }
            // Equal times are allowed; only going backwards fails.
            if (!scenario.timeline.empty() && read.at < scenario.timeline.back().at) {
                fail(event.child("at"), "expected a time not before the previous event's (" +
                                            secondsText(scenario.timeline.back().at) + "), found " +
                                            secondsText(read.at));
            }
            scenario.timeline.push_back(std::move(read));
        }
        return {std::move(scenario), ""};
    } catch (const BadInput& bad) {
        // The message is already complete, with source and path, and is returned as the Result's
        // error with no scenario.
        return {std::nullopt, bad.message};
    } catch (const std::exception& error) {
        // A check above missed something: still an error about the input, not a crash.
        return {std::nullopt, source + ": cannot read the scenario: " +
                                  ErrorText::printable(ErrorText::shortened(error.what(), 200))};
    }
}

} // namespace host

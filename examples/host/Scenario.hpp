#pragma once

#include "OrvaneActions/notification/filters/NotificationFilterParameters.hpp"
#include "host/Catalogue.hpp"
#include "platform/Uuid.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {

// What the simulated HTTP service answers for one image address.
struct ScriptedImage {
    enum class Kind {
        png,     // a PNG of width x height, made by the host at start
        html,    // an HTML page, status 200
        missing, // status 404
        slow,    // never answers
    };
    Kind kind = Kind::png;
    std::uint32_t width = 600;
    std::uint32_t height = 300;
    // Seconds before the answer (not for slow).
    double delay = 0;
};

// The content readers' voice: on, and the rate and pitch they speak at.
struct SpeechSettings {
    bool enabled = true;
    double rate = 0.5;
    double pitch = 1.0;
};

// The analytics side of the host, when a scenario asks for it: the kit's
// analytics manager over VayloConnection's initializer, prepared on a
// simulated upload endpoint that the world's HTTP service answers.
struct AnalyticsSettings {
    // The kit's settings document delivered at start through the analytics
    // updater, as JSON text; none: the manager keeps its defaults (and its
    // records wait) until a later analyticsSettings event.
    std::optional<std::string> document;
    // Seconds before the endpoint answers an upload.
    double serverLatency = 0.3;
    // Seconds the server's clock is ahead of the device's (the reply's Date).
    double serverClockAhead = 0;
    // Whether records wait until both opt-in answers are given.
    bool waitForOptins = true;
};

// The kit's settings that a scenario may give; every member has a default.
struct ScenarioSettings {
    // The application's state when the host starts: "foreground" or "background".
    bool launchInBackground = false;
    // Whether the platform grants background time (beginBackgroundTask).
    bool grantsBackgroundTime = true;

    // The beacon detection settings, under the keys of the kit's property list.
    std::vector<std::string> uuids;
    std::int64_t listSize = 3;
    double securityDelayBeforeDispatching = 3.0;
    double maxDelayToWaitBeforeStoppingRanging = 3.0;
    bool scanInForeground = true;
    bool scanInBackground = true;

    // The content provider: seconds before it answers, and whether the
    // resolver backs off after back-end errors (the default limiter) or never
    // holds calls back.
    double providerLatency = 0.5;
    bool providerBackoff = true;

    // Whether the motion context provider runs.
    bool motionEnabled = true;

    // When set, the host's background synchronisation runs before each
    // background ranging period and takes this long.
    std::optional<double> backgroundSynchroDuration;

    // The notification settings handed to the kit's notification facade:
    // notifications on, displayed ones accumulating, and the filter entries
    // (as the kit's settings decoder read them) that activate stock filters.
    bool notificationsEnabled = true;
    bool notificationsAccumulate = false;
    std::vector<std::shared_ptr<orvane::NotificationFilterParameters>> notificationFilters;

    // The host's in-app action listener: whether it shows the actions it is
    // offered or refuses them, whether it agrees to take the shown one down
    // when the kit asks, and, when set, how long after showing one the user
    // finishes it.
    bool inAppShows = true;
    bool inAppAgreesToTakeDown = true;
    std::optional<double> inAppFinishAfter;

    // What the simulated HTTP service answers per image address (compared as
    // written); any other address answers the service's 404.
    std::map<std::string, ScriptedImage> images;
    // When set, the readers of the notification facade and of the in-app
    // manager speak the contents shown.
    std::optional<SpeechSettings> speech;
    // When set, the host wires the analytics side.
    std::optional<AnalyticsSettings> analytics;
};

// One beacon as the device sees it during a ranging pass.
struct RangedBeacon {
    platform::Uuid uuid;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    int rssi = 0;
    double accuracy = -1.0;
};

// One place reported by the host's own geofence detector.
struct DetectedPlace {
    std::string id;
    std::optional<double> distance;
};

enum class EventType {
    foreground,
    background,
    enterRegion,
    exitRegion,
    rangeBeacons,
    motion,
    providerFailure,
    places,
    authorization,
    expireBackgroundTasks,
    note,
    advance,
    tapNotification,
    dismissNotification,
    remoteNotification,
    notificationSettings,
    refuseNotifications,
    finishInAppAction,
    optin,
    analyticsSettings,
    logRecord,
    uploadFailure,
};

// "foreground", "background", "enterRegion", ...: the names used in scenario files.
const char* eventTypeName(EventType type);

// One event of the timeline. Only the members of its type are set
// (finishInAppAction, the user finishing the in-app action on screen, has
// none).
struct TimelineEvent {
    double at = 0;
    EventType type = EventType::advance;

    // enterRegion / exitRegion: the platform region's identifier.
    std::string regionIdentifier;
    // rangeBeacons: the beacons of each pass, the number of passes and the
    // seconds between two passes.
    std::vector<RangedBeacon> beacons;
    int repeat = 1;
    double interval = 1.0;
    // motion: the activity flag ("walking", ...) and the confidence (0 to 2).
    std::string activity;
    int confidence = 2;
    // providerFailure: "backend" or "network", for `duration` seconds.
    std::string failureKind;
    double duration = 0;
    // places: what the host's geofence detector reports.
    std::vector<DetectedPlace> places;
    // authorization: the platform's status name ("denied", ...).
    std::string authorization;
    // note: a line of the story.
    std::string text;
    // tapNotification / dismissNotification: the delivered notification's
    // identifier (none: the latest delivered). remoteNotification: the
    // request's identifier.
    std::optional<std::string> notificationId;
    // remoteNotification: what it shows, and the catalogue content whose JSON
    // it carries under the kit's key (none: an ordinary push).
    std::string notificationTitle;
    std::string notificationBody;
    std::optional<std::string> notificationContent;
    // refuseNotifications: how many of the next adds the centre refuses, and
    // the user's permission when given.
    int refuseCount = 0;
    std::optional<bool> notificationsAllowed;
    // optin: which opt-in ("userData" or "deviceStatus") and the user's answer.
    std::string optin;
    bool accepted = true;
    // analyticsSettings: the settings document delivered, as JSON text.
    std::string document;
    // logRecord: the kind's name ("REDIRECT"), how many records the host
    // hands over, and whether it then asks for an upload at once.
    std::string logKind;
    int count = 1;
    bool push = false;
    // uploadFailure: the HTTP status the endpoint answers (0: the network is
    // down) for `duration` seconds.
    int failureStatus = 0;
};

// A scenario: a name, settings, a catalogue of contents and a timeline whose
// times never go backwards.
struct Scenario {
    std::string name;
    std::string description;
    std::string source; // the file it came from, or "(built-in)"
    ScenarioSettings settings;
    Catalogue catalogue;
    std::vector<TimelineEvent> timeline;
};

} // namespace host

#pragma once

#include "OrvaneBeaconDetection/BeaconDetectionManager.hpp"
#include "OrvaneBeaconDetection/BeaconsToMonitorInBackgroundDefault.hpp"
#include "OrvaneActions/inappaction/InAppActionManager.hpp"
#include "OrvaneActions/notification/EnterGlobalNotificationManager.hpp"
#include "OrvaneActions/utils/notification/LocalNotificationParser.hpp"
#include "OrvaneCommon/LocationDispatcher.hpp"
#include "OrvaneCommon/MotionActivityManager.hpp"
#include "host/Account.hpp"
#include "host/CatalogueProvider.hpp"
#include "host/HostAnalytics.hpp"
#include "host/DeviceStatusLogs.hpp"
#include "host/HostBackgroundSynchro.hpp"
#include "host/KitLogRedirect.hpp"
#include "host/HostPlaceJsonManager.hpp"
#include "host/InAppListener.hpp"
#include "host/KitObserver.hpp"
#include "host/MotionAnalysisAccount.hpp"
#include "host/NotificationObserver.hpp"
#include "host/PlaceProximities.hpp"
#include "host/RecordingApplication.hpp"
#include "host/RecordingNotificationCenter.hpp"
#include "host/RecordingLocationManager.hpp"
#include "host/Scenario.hpp"
#include "host/ScriptedDetectionManager.hpp"
#include "OrvaneDetection/PlaceDetectionManager.hpp"
#include "platform/Beacon.hpp"
#include "platform/MotionService.hpp"
#include "platform/sim/World.hpp"
#include "OrvaneProvider/PlaceContentResolverWithDelegate.hpp"
#include "OrvaneProvider/context/GlobalContextProvider.hpp"
#include "VayloAnalytics/VayloMotionAnalysisManager.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace host {

// A phone application hosting the kit, on a simulated world. Building it
// builds the world (installed as the platform for the app's life) and wires
// the kit as a host does:
//  - the resolver (a PlaceContentResolverWithDelegate) over the catalogue
//    provider, with the default back-off limiter or none, the host's
//    error-provider delegate and its resolver delegate;
//  - the global context provider over the device's activity service, with
//    the resolver and the host as context listeners, and its settings;
//  - the place detection facade on the resolver, with the host's live-event
//    listener, its merged-places listener and its content consumers;
//  - the beacon detection facade (over the host's location manager and
//    dispatcher, the kit's chooser of beacons to monitor and, when the
//    settings ask, the host's background synchronisation) and the host's
//    geofence detector, both added to the place detection facade, the chooser
//    registered as a content consumer of both states;
//  - the notification facade (over the host's JSON form of its contents,
//    with a local notification parser), a content consumer of both states,
//    it and its parser on the kit's notification-centre bridge, the host's
//    observer as place-result, tap-receiver and filter delegate;
//  - the in-app action manager (over the standard store), a foreground
//    content consumer, with the host's in-app screen as its listener; the
//    contents read their place's proximity from the latest ranging pass;
//  - when the settings ask, the kit's device-status generators
//    (DeviceStatusLogs), which write their records to the account and hand
//    them to the analytics side when it runs; so does the motion analysis
//    when the timeline feeds it;
//  - the relay of the launch state, then the beacon and notification
//    settings, then the readers' speech when the settings ask;
//  - when the settings have "analytics", the analytics side (HostAnalytics):
//    VayloConnection prepared on a simulated upload endpoint, the kit's
//    analytics manager and its settings updater; a tapped notification then
//    becomes a redirect record (the kit's LogGeneratorRedirectNotification on
//    the notification parser). The kit then logs at debug level, so that the
//    account's sink shows the analytics side's refusals.
// The notification centre the kit sees is a thin wrapper of the world's that
// writes what is scheduled, delivered, cancelled and withdrawn; likewise the
// speech synthesiser writes what is spoken. The world's HTTP service answers
// the image addresses as the scenario scripts them.
// run() then plays the timeline on virtual time, as fast as the machine
// goes, and writes the account. The account stops the run when its output
// fails or it would grow past its cap.
//
// Not thread-safe: one thread builds, runs and destroys it. Only one HostApp
// may live at a time (it installs the platform and the kit's log sink).
class HostApp {
public:
    // The account's cap (512 MiB): a backstop for the work that no load-time
    // cap bounds, such as a large catalogue's contents handed out at every
    // change of places. A day of ranging five beacons a second writes 37 MB
    // (126 MB with --json).
    static constexpr std::uint64_t kMaxAccountBytes = 512ull * 1024ull * 1024ull;

    struct Options {
        Account::Format format = Account::Format::text;
        // Also write the kit's debug log lines into the account.
        bool verbose = false;
        std::uint64_t maxAccountBytes = kMaxAccountBytes;
    };

    HostApp(const Scenario& scenario, std::ostream& out, Options options);
    HostApp(const HostApp&) = delete;
    HostApp& operator=(const HostApp&) = delete;

    // Plays the timeline, lets the kit finish what it started (up to an hour
    // of virtual time after the last event) and writes a summary. Stops at
    // once, after the step under way, when the account's output fails (the
    // caller reports it). Throws std::runtime_error when the kit never lets
    // the world rest or the account would grow past its cap.
    void run();

    // Seconds of the world since the start: where run() ended.
    double elapsed() const { return world_.elapsed(); }

private:
    // What every pass of one rangeBeacons event has in common, worked out
    // once for all its passes: the beacons the world ranges and the
    // account's words for them.
    struct RangingPass {
        std::vector<platform::Beacon> visible;
        std::string message;        // when a ranged region hears the pass
        std::string messageUnheard; // when none does
        Account::Fields described;  // the beacons for the JSON form; null until first asked
    };

    void wire();
    void perform(const TimelineEvent& event);
    // Runs the world up to `at` (world seconds), then what is due then.
    void moveTo(double at);
    // Adds `count` tasks run; throws once there are too many.
    void countTasks(std::size_t count);
    // Whether the account is closed and the run must stop; throws when it
    // reached its cap.
    bool accountClosed() const;
    RangingPass prepareRanging(const TimelineEvent& event) const;
    void rangeBeacons(RangingPass& pass);
    void summarise();
    void wireNotifications();
    void wireInAppActions();
    // The motion analysis, when the timeline hands it locations, visits or
    // nearby places: opt-in given, default thresholds, visits monitored, the
    // activity history answered from the activity samples played so far,
    // records written to the account and handed on to `analytics` (none
    // when null).
    void wireMotionAnalysis(const std::shared_ptr<vaylo::AnalyticsManager>& analytics);
    void performMotionInput(const TimelineEvent& event);
    // Scripts the HTTP service's answer for each image address of the
    // settings, and writes them.
    void scriptImages();
    // Switches the readers on, at the settings' voice.
    void switchSpeechOn(const SpeechSettings& speech);
    // The world's time at scenario second 0, in seconds since 1970.
    double epochSeconds() const;
    // The identifier of the event's notification, or of the latest delivered.
    std::optional<std::string> notificationTarget(const TimelineEvent& event);

    const Scenario& scenario_;
    // Members are destroyed in the reverse of this order: the kit first
    // (facades before what they were built on), then the log redirection,
    // the account and, last, the world that every kit object runs on.
    platform::sim::World world_;
    const std::shared_ptr<Account> account_;
    const std::shared_ptr<const Catalogue> catalogue_;
    KitLogRedirect logRedirect_;
    std::size_t tasksRun_ = 0;

    std::shared_ptr<RecordingApplication> application_;
    std::shared_ptr<RecordingNotificationCenter> notificationCenter_;
    std::shared_ptr<CatalogueProvider> provider_;
    std::shared_ptr<orvane::PlaceContentResolverWithDelegate> resolver_;
    std::shared_ptr<KitObserver> observer_;
    std::shared_ptr<orvane::MotionActivityManager> motionActivityManager_;
    std::shared_ptr<orvane::GlobalContextProvider> contextProvider_;
    std::shared_ptr<orvane::PlaceDetectionManager> placeDetection_;
    std::shared_ptr<RecordingLocationManager> locationManager_;
    std::shared_ptr<orvane::LocationDispatcher> locationDispatcher_;
    std::shared_ptr<orvane::BeaconsToMonitorInBackgroundDefault> chooser_;
    std::shared_ptr<HostBackgroundSynchro> synchro_;
    std::shared_ptr<orvane::BeaconDetectionManager> beaconDetection_;
    std::shared_ptr<ScriptedDetectionManager> geofences_;
    std::shared_ptr<HostPlaceJsonManager> placeJsonManager_;
    std::shared_ptr<NotificationObserver> notificationObserver_;
    std::shared_ptr<orvane::LocalNotificationParser> notificationParser_;
    std::shared_ptr<orvane::EnterGlobalNotificationManager> notificationFacade_;
    std::shared_ptr<PlaceProximities> proximities_ = std::make_shared<PlaceProximities>();
    std::shared_ptr<InAppListener> inAppListener_;
    std::shared_ptr<orvane::InAppActionManager> inAppManager_;
    std::shared_ptr<MotionAnalysisAccount> motionAccount_;
    std::shared_ptr<vaylo::VayloMotionAnalysisManager> motionAnalysis_;
    std::vector<platform::MotionActivity> motionHistory_;
    std::unique_ptr<HostAnalytics> analytics_;
    // The device-status generators, when the settings ask for them.
    std::unique_ptr<DeviceStatusLogs> deviceStatus_;
};

} // namespace host

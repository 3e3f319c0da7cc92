/*
 * Runs a scenario against the kit in a simulated world and writes what happens to an account. The
 * constructor builds the world, account, catalogue and log redirect. wire() then installs
 * recording wrappers of the platform services and connects resolution, motion context, place and
 * beacon detection, notifications, in-app actions, and the optional analytics, motion analysis and
 * device-status generators. run() turns the timeline into time-ordered steps, moves the world to
 * each step and performs it, then lets pending work drain before summarise() writes the totals.
 * The account's size and the count of tasks run are checked as the run goes, and passing either
 * bound stops it with an exception.
 */
#include "host/HostApp.hpp"

#include "OrvaneActions/notification/builder/NotificationImageTask.hpp"
#include "OrvaneActions/utils/HttpDownloader.hpp"
#include "OrvaneActions/notification/updater/EnterGlobalNotificationManagerParameters.hpp"
#include "OrvaneActions/utils/notification/NotificationDelegateDispatcher.hpp"
#include "OrvaneBeaconDetection/AnyBeaconsToMonitorInBackground.hpp"
#include "OrvaneBeaconDetection/parameterupdater/BeaconDetectionParameters.hpp"
#include "OrvaneBeaconDetection/ranging/BeaconRegionManager.hpp"
#include "OrvaneCommon/AnyDetectionManager.hpp"
#include "OrvaneCommon/AnyInProximityInBackgroundDelegate.hpp"
#include "OrvaneCommon/AnyInProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/AnyPlaceInProximityDelegate.hpp"
#include "OrvaneCommon/DataHolderUserDefaults.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "OrvaneCommon/PlaceBeacon.hpp"
#include "VayloAnalytics/log/LogGeneratorRedirectNotification.hpp"
#include "host/HostPlaceContent.hpp"
#include "host/HostPlaceLocation.hpp"
#include "host/RecordingSpeechSynthesizer.hpp"
#include "host/Wording.hpp"
#include "OrvaneProvider/AnyResolverDelegate.hpp"
#include "OrvaneProvider/ProviderCallErrorLimiterDefault.hpp"
#include "OrvaneProvider/context/AnyContextDelegate.hpp"
#include "OrvaneProvider/context/model/ContextParameters.hpp"
#include "OrvaneProvider/context/model/motion/MotionParameters.hpp"
#include "platform/imagecodec/LinuxImageCodec.hpp"
#include "platform/sim/SimHttpService.hpp"
#include "VayloConnection/VayloInitializer.hpp"

#include <algorithm>
#include <any>
#include <stdexcept>

namespace host {
namespace {

// The kit is given this much virtual time after the last event to finish
// what it started.
constexpr double kDrainSeconds = 3600.0;
// A world that runs more tasks than this never rests: the run is stopped.
constexpr std::size_t kMaxTasks = 5'000'000;

std::string numberText(double value) {
    return orvane::NumberUtils::doubleText(value);
}

std::string onOff(bool value) {
    return value ? "on" : "off";
}

// Only four names are checked. Any other name, including "authorizedAlways" itself, gives
// authorizedAlways.
platform::AuthorizationStatus authorization(const std::string& name) {
    if (name == "notDetermined") return platform::AuthorizationStatus::notDetermined;
    if (name == "restricted") return platform::AuthorizationStatus::restricted;
    if (name == "denied") return platform::AuthorizationStatus::denied;
    if (name == "authorizedWhenInUse") return platform::AuthorizationStatus::authorizedWhenInUse;
    return platform::AuthorizationStatus::authorizedAlways;
}

// Copies the scripted beacon and classes its proximity by RSSI. An RSSI of 0 is unknown, -50 is
// immediate, -60 is near, and -80 is far.
platform::Beacon platformBeacon(const RangedBeacon& seen) {
    platform::Beacon beacon;
    beacon.proximityUUID = seen.uuid;
    beacon.major = seen.major;
    beacon.minor = seen.minor;
    beacon.rssi = seen.rssi;
    beacon.accuracy = seen.accuracy;
    // The platform's rough classes, by signal strength.
    beacon.proximity = seen.rssi == 0     ? platform::Proximity::unknown
                       : seen.rssi >= -55 ? platform::Proximity::immediate
                       : seen.rssi >= -75 ? platform::Proximity::near
                                          : platform::Proximity::far;
    return beacon;
}

// A region's name for the account: the UUID of a UUID region, the place of a
// per-beacon region (named when the catalogue knows it), or the identifier.
std::string regionLabel(const Catalogue& catalogue, const std::string& identifier) {
    // Prefixes are matched with rfind(prefix, 0), which matches only at position 0. For example,
    // "<root>.region.beacon.p1" shows the catalogue name of place p1 when it has a non-empty one,
    // and "beacon region p1" otherwise.
    const std::string root = orvane::BeaconRegionManager::kRegionRoot;
    const std::string uuidPrefix = root + ".region.uuid.";
    const std::string beaconPrefix = root + ".region.beacon.";
    if (identifier.rfind(uuidPrefix, 0) == 0) return "UUID region " + identifier.substr(uuidPrefix.size());
    if (identifier.rfind(beaconPrefix, 0) == 0) {
        const std::string placeId = identifier.substr(beaconPrefix.size());
        const CatalogueEntry* entry = catalogue.find(placeId);
        if (entry != nullptr && !entry->name.empty()) return "beacon region of " + entry->name;
        return "beacon region " + placeId;
    }
    return "region " + identifier;
}

platform::sim::World::Options worldOptions() {
    platform::sim::World::Options options;
    // Downloaded images are read, shrunk and written by the real codec.
    options.imageCodec = std::make_shared<platform::imagecodec::LinuxImageCodec>();
    return options;
}

// The final return covers a value outside the four enumerators, which the switch does not match.
const char* imageKindName(ScriptedImage::Kind kind) {
    switch (kind) {
    case ScriptedImage::Kind::png: return "png";
    case ScriptedImage::Kind::html: return "html";
    case ScriptedImage::Kind::missing: return "missing";
    case ScriptedImage::Kind::slow: return "slow";
    }
    return "?";
}

// The raw state of the radio's state name (as the scenario loader checked it).
int bluetoothState(const std::string& name) {
    using platform::BluetoothCentral;
    // Five names are checked. Any other name gives statePoweredOn.
    if (name == "unknown") return BluetoothCentral::stateUnknown;
    if (name == "resetting") return BluetoothCentral::stateResetting;
    if (name == "unsupported") return BluetoothCentral::stateUnsupported;
    if (name == "unauthorized") return BluetoothCentral::stateUnauthorized;
    if (name == "poweredOff") return BluetoothCentral::statePoweredOff;
    return BluetoothCentral::statePoweredOn;
}

} // namespace

// The account's time source reads world_.elapsed() through `this`, so every line is stamped in
// scenario seconds.
HostApp::HostApp(const Scenario& scenario, std::ostream& out, Options options)
    : scenario_(scenario),
      world_(worldOptions()),
      account_(std::make_shared<Account>(
          out, options.format, [this] { return world_.elapsed(); }, options.maxAccountBytes)),
      catalogue_(std::make_shared<Catalogue>(scenario.catalogue)),
      // The analytics side's refusals are debug lines: with analytics on they
      // reach the account's sink, which shows them and, unless verbose, no
      // other debug line.
      logRedirect_(account_,
                   options.verbose || scenario.settings.analytics ? orvane::LogLevel::debug : orvane::LogLevel::warning,
                   options.verbose ? orvane::LogLevel::debug : orvane::LogLevel::warning) {
    // All wiring runs from the constructor and ends by running the world until idle, so the launch
    // lines are already written when run() starts.
    wire();
}

// Order matters here. The wrapped services are installed before any kit object is made, the relays
// learn the launch state before the beacon settings arrive, and the world runs to idle at the end
// so that launch work settles before the first event.
void HostApp::wire() {
    const ScenarioSettings& settings = scenario_.settings;
    // `services` is the world's own set. Only the copy made below is changed and installed.
    auto services = world_.services();

    // The kit's libraries read their shipped settings (property lists).
    world_.files().useShippedBundleResources();
    // The application object the kit sees writes its background tasks to the
    // account; the rest of the platform is the world's.
    world_.application().setGrantsBackgroundTime(settings.grantsBackgroundTime);
    application_ = std::make_shared<RecordingApplication>(services->application, account_);
    // The copy keeps every service of the world's set except the three replaced below:
    // application, notifications and speech.
    auto hosted = std::make_shared<platform::Services>(*services);
    hosted->application = application_;
    // Likewise the notification centre: what is scheduled, delivered,
    // cancelled and withdrawn goes to the account.
    notificationCenter_ = RecordingNotificationCenter::create(
        std::dynamic_pointer_cast<platform::sim::SimNotificationCenter>(services->notifications),
        world_.scheduler().createSerialRunner("host.notifications"), [this] { return world_.now(); }, account_);
    hosted->notifications = notificationCenter_;
    // And the synthesiser: each utterance goes to the account.
    hosted->speech = std::make_shared<RecordingSpeechSynthesizer>(services->speech, account_);
    // Deep links of these schemes open.
    world_.application().setOpenableSchemes({"https", "http"});
    // Installed before any kit object below is created.
    platform::install(hosted);
    // A background launch sets the simulated application's state here. The kit's relays are told
    // further down, after everything is wired.
    if (settings.launchInBackground) {
        world_.application().setApplicationState(platform::ApplicationState::background);
    }

    account_->record("host",
                     "scenario \"" + scenario_.name + "\" from " + scenario_.source + ": " +
                         Wording::counted(static_cast<std::int64_t>(catalogue_->size()), "place") +
                         " in the catalogue, " +
                         Wording::counted(static_cast<std::int64_t>(scenario_.timeline.size()), "event"),
                     [&] {
                         return Account::Fields{{"scenario", scenario_.name}, {"source", scenario_.source}};
                     });
    if (!scenario_.description.empty()) account_->record("note", scenario_.description);

    // Place content resolution, with the host's provider.
    provider_ = std::make_shared<CatalogueProvider>(catalogue_, settings.providerLatency, account_, epochSeconds(),
                                                    proximities_);
    // Without back-off, a limiter that never holds calls back.
    std::shared_ptr<orvane::ProviderCallErrorLimiter> limiter;
    if (settings.providerBackoff) limiter = std::make_shared<orvane::ProviderCallErrorLimiterDefault>();
    // With providerBackoff off, the resolver gets a null limiter.
    resolver_ = orvane::PlaceContentResolverWithDelegate::create(provider_, limiter);
    // The observer shares the account, catalogue and recording application, and is registered on
    // nearly every channel below: provider errors, resolutions, motion context, live events,
    // proximity, and location.
    observer_ = std::make_shared<KitObserver>(account_, catalogue_, application_);
    resolver_->setErrorProviderDelegate(observer_);
    // Registered before the detection facade's mergers, so that a resolution
    // reads before the contents it hands out.
    resolver_->registerResolverDelegate(orvane::AnyResolverDelegate(observer_));

    // Motion context: the resolver sends the latest one with each request.
    motionActivityManager_ = std::make_shared<orvane::MotionActivityManager>();
    // The context provider gets its own user-defaults store and the motion activity manager kept
    // in motionActivityManager_. The resolver registers before the observer, so it has the latest
    // motion context.
    contextProvider_ = orvane::GlobalContextProvider::create(std::make_shared<orvane::DataHolderUserDefaults>(),
                                                             motionActivityManager_);
    contextProvider_->registerContextDelegate(orvane::AnyContextDelegate<orvane::MotionContext>(resolver_));
    contextProvider_->registerContextDelegate(orvane::AnyContextDelegate<orvane::MotionContext>(observer_));
    // Parameters come after both delegates are registered, with motion on or off as the scenario
    // says.
    contextProvider_->updateParameters(std::make_shared<orvane::ContextParameters>(
        std::make_shared<orvane::MotionParameters>(settings.motionEnabled)));

    // Place detection on the resolver (its merge task on the installed application).
    placeDetection_ = std::make_shared<orvane::PlaceDetectionManager>(resolver_);
    // The observer hears live events and all three proximity channels of place detection.
    placeDetection_->registerLiveEventListener(observer_);
    placeDetection_->registerPlaceInProximity(orvane::AnyPlaceInProximityDelegate(observer_));
    placeDetection_->registerInProximityInForeground(orvane::AnyInProximityInForegroundDelegate(observer_));
    placeDetection_->registerInProximityInBackground(orvane::AnyInProximityInBackgroundDelegate(observer_));

    // Beacon detection, added to place detection; its chooser hears the contents.
    locationManager_ = std::make_shared<RecordingLocationManager>(
        services->location, account_,
        [catalogue = catalogue_](const std::string& identifier) { return regionLabel(*catalogue, identifier); });
    // The region-label function captures its own copy of the catalogue pointer, so it does not
    // depend on this object's members.
    locationDispatcher_ = orvane::LocationDispatcher::create(locationManager_);
    chooser_ = std::make_shared<orvane::BeaconsToMonitorInBackgroundDefault>();
    // Without a background synchro duration, synchro_ stays null and is passed to the beacon
    // detector as it is.
    if (settings.backgroundSynchroDuration) {
        synchro_ = std::make_shared<HostBackgroundSynchro>(*settings.backgroundSynchroDuration, account_);
    }
    beaconDetection_ = orvane::BeaconDetectionManager::create(
        locationManager_, locationDispatcher_, orvane::AnyBeaconsToMonitorInBackground(chooser_), synchro_);
    // Beacon detection is the first detection manager; the host's geofence detector is added
    // later. The chooser then hears both proximity channels, so it sees the contents it picks
    // from.
    placeDetection_->addDetectionManager(orvane::AnyDetectionManager(beaconDetection_));
    placeDetection_->registerInProximityInForeground(orvane::AnyInProximityInForegroundDelegate(chooser_));
    placeDetection_->registerInProximityInBackground(orvane::AnyInProximityInBackgroundDelegate(chooser_));
    locationDispatcher_->addDelegate(observer_);
    // Notifications are wired before analytics, so notificationParser_ exists when the redirect
    // generator registers on it. In-app actions need placeDetection_, built above.
    wireNotifications();
    wireInAppActions();
    // The analytics side first: the record generators below hand it their
    // records when it runs.
    std::shared_ptr<vaylo::AnalyticsManager> analytics;
    if (settings.analytics) {
        // logRedirect_.sink() is the account's kit-log sink. HostAnalytics reads the records it
        // dropped and the settings it refused.
        analytics_ = std::make_unique<HostAnalytics>(world_, account_, *settings.analytics, logRedirect_.sink());
        analytics = analytics_->entry();
        // A tapped notification becomes a redirect record, after the host's own observer is told.
        notificationParser_->registerReceiveNotificatonContentDelegate(
            std::make_shared<vaylo::LogGeneratorRedirectNotification>(analytics));
    }
    // With analytics off, `analytics` is null, and the motion analysis writes its records to the
    // account only.
    wireMotionAnalysis(analytics);
    // The device-status generators share the standard key-value store and the location dispatcher
    // with the kit. With `analytics` null, their records reach only the account.
    if (settings.deviceStatusLogs) {
        deviceStatus_ = std::make_unique<DeviceStatusLogs>(account_, world_.keyValueStores().standard(),
                                                           locationDispatcher_, analytics);
        account_->record("host", std::string("device-status generators on; their records go to ") +
                                     (analytics ? "the kit's analytics manager" : "the account only"));
    }

    // The host's own geofence detector.
    geofences_ = std::make_shared<ScriptedDetectionManager>();
    // The host's geofence detector is a second detection manager, next to beacon detection;
    // "places" events feed it.
    placeDetection_->addDetectionManager(orvane::AnyDetectionManager(geofences_));

    std::string uuids;
    // The separator is added only once the text is non-empty, so ["a", "b"] gives "a, b".
    for (const auto& uuid : settings.uuids) uuids += (uuids.empty() ? "" : ", ") + uuid;
    account_->record("host",
                     "kit wired: beacons [" + (uuids.empty() ? std::string("none") : uuids) + "], list size " +
                         std::to_string(settings.listSize) + ", security delay " +
                         numberText(settings.securityDelayBeforeDispatching) + " s, scan in foreground " +
                         onOff(settings.scanInForeground) + ", in background " + onOff(settings.scanInBackground) +
                         "; provider latency " + numberText(settings.providerLatency) + " s, back-off " +
                         onOff(settings.providerBackoff) + "; motion " + onOff(settings.motionEnabled),
                     [&] {
                         return Account::Fields{
                             {"uuids", settings.uuids},
                             {"listSize", settings.listSize},
                             {"securityDelayBeforeDispatching", settings.securityDelayBeforeDispatching},
                             {"maxDelayToWaitBeforeStoppingRanging", settings.maxDelayToWaitBeforeStoppingRanging},
                             {"scanInForeground", settings.scanInForeground},
                             {"scanInBackground", settings.scanInBackground},
                             {"providerLatency", settings.providerLatency},
                             {"providerBackoff", settings.providerBackoff},
                             {"motionEnabled", settings.motionEnabled}};
                     });
    std::string filterNames;
    for (const auto& filter : settings.notificationFilters) {
        // A filter without a name shows as "?" in the line and as an empty string in the fields.
        filterNames += (filterNames.empty() ? "" : ", ") + filter->getFilterName().value_or("?");
    }
    account_->record("host",
                     "notifications " + onOff(settings.notificationsEnabled) + ", accumulate " +
                         onOff(settings.notificationsAccumulate) + ", filters " +
                         (filterNames.empty() ? std::string("none") : filterNames),
                     [&] {
                         Account::Fields names = Account::Fields::array();
                         for (const auto& filter : settings.notificationFilters) {
                             names.push_back(filter->getFilterName().value_or(""));
                         }
                         return Account::Fields{{"notificationsEnabled", settings.notificationsEnabled},
                                                {"accumulate", settings.notificationsAccumulate},
                                                {"filters", std::move(names)}};
                     });
    // Images are scripted on the world's HTTP service before any event, so a notification that
    // downloads one finds its reply.
    scriptImages();
    if (settings.speech) {
        const SpeechSettings& speech = *settings.speech;
        account_->record("host",
                         "speech " + onOff(speech.enabled) + ", rate " + numberText(speech.rate) + ", pitch " +
                             numberText(speech.pitch),
                         [&] {
                             return Account::Fields{
                                 {"speechEnabled", speech.enabled}, {"rate", speech.rate}, {"pitch", speech.pitch}};
                         });
    }

    // The relays begin with the state the application was launched in...
    if (settings.launchInBackground) {
        account_->record("app", "launched in the background", [&] { return Account::Fields{{"state", "background"}}; });
        // The launch state goes to place detection, context, notifications and device status.
        // Motion analysis and analytics are told only of later changes, in perform().
        placeDetection_->onAppInBackground();
        contextProvider_->onAppInBackground();
        notificationFacade_->onAppInBackground();
        if (deviceStatus_) deviceStatus_->onAppInBackground();
    } else {
        account_->record("app", "launched in the foreground", [&] { return Account::Fields{{"state", "foreground"}}; });
        placeDetection_->onAppInForeground();
        contextProvider_->onAppInForeground();
        notificationFacade_->onAppInForeground();
        if (deviceStatus_) deviceStatus_->onAppInForeground();
    }
    // Then the beacon settings: the ranging manager starts from the state it
    // was told, so a launch in the background ranges nothing until a region
    // event.
    beaconDetection_->updateParameters(std::any(std::make_shared<orvane::BeaconDetectionParameters>(
        settings.uuids, std::make_shared<orvane::BeaconsToMonitorParameters>(settings.listSize),
        std::make_shared<orvane::BackgroundConsumerParameters>(settings.securityDelayBeforeDispatching,
                                                               settings.maxDelayToWaitBeforeStoppingRanging),
        std::make_shared<orvane::RangingManagerBgFgParameters>(settings.scanInForeground, settings.scanInBackground))));
    // And the notification settings.
    std::optional<orvane::NotificationManagerParameters::FilterParametersList> filters;
    // filters stays nullopt, not an empty list, when the scenario names no filter.
    if (!settings.notificationFilters.empty()) filters = settings.notificationFilters;
    notificationFacade_->updateParameters(std::make_shared<orvane::EnterGlobalNotificationManagerParameters>(
        settings.notificationsEnabled, settings.notificationsAccumulate,
        std::make_shared<orvane::NotificationManagerParameters>(std::move(filters))));
    // Speech is switched on after the notification parameters, so it walks the managers the facade
    // holds at that point.
    if (settings.speech && settings.speech->enabled) switchSpeechOn(*settings.speech);

    // Launch tasks are added to tasksRun_ and count towards kMaxTasks from the first step on. The
    // bound is not checked on this call.
    tasksRun_ += world_.runUntilIdle();
}

// Each scripted address gets one reply on the world's HTTP service. A "slow" image keeps
// Reply::silence(), and its line shows no delay.
void HostApp::scriptImages() {
    using Reply = platform::sim::SimHttpService::Reply;
    std::string scripted;
    for (const auto& [address, image] : scenario_.settings.images) {
        Reply reply = Reply::silence();
        std::string shown = address + " " + imageKindName(image.kind);
        switch (image.kind) {
        case ScriptedImage::Kind::png: {
            platform::Image plain;
            plain.width = image.width;
            plain.height = image.height;
            plain.layout = platform::PixelLayout::rgb;
            // Every byte is 0x80. The size is computed from a std::size_t, so width × height ×
            // bytes per pixel is not multiplied in int.
            plain.pixels.assign(std::size_t{image.width} * image.height * plain.bytesPerPixel(), 0x80);
            auto encoded = world_.imageCodec().encodePng(plain);
            // An encoding failure stops the host with an exception that names the address.
            if (!encoded) {
                throw std::runtime_error("cannot make the image of " + address + ": " + encoded.error().message);
            }
            reply = Reply::answer(200, std::move(encoded).value(), image.delay);
            shown += " " + std::to_string(image.width) + "x" + std::to_string(image.height);
            break;
        }
        case ScriptedImage::Kind::html:
            reply =
                Reply::answer(200, std::string("<!DOCTYPE html><html><body>Not an image</body></html>"), image.delay);
            break;
        case ScriptedImage::Kind::missing:
            reply =
                Reply::answer(platform::sim::SimHttpService::notScriptedStatus, std::string("not found"), image.delay);
            break;
        case ScriptedImage::Kind::slow: break;
        }
        // The delay is shown only for kinds that answer, and only when it is positive.
        if (image.kind != ScriptedImage::Kind::slow && image.delay > 0)
            shown += " after " + numberText(image.delay) + " s";
        world_.http().script(address, std::move(reply));
        scripted += (scripted.empty() ? "" : ", ") + shown;
    }
    // No images are scripted, so no line is written.
    if (scripted.empty()) return;
    account_->record("host", "images served: " + scripted, [&] {
        Account::Fields images = Account::Fields::object();
        for (const auto& [address, image] : scenario_.settings.images) {
            Account::Fields served{{"kind", imageKindName(image.kind)}};
            if (image.kind == ScriptedImage::Kind::png) {
                served["width"] = image.width;
                served["height"] = image.height;
            }
            // The fields give width and height only for png images, and delay for every kind
            // except slow.
            if (image.kind != ScriptedImage::Kind::slow) served["delay"] = image.delay;
            images[address] = std::move(served);
        }
        return Account::Fields{{"images", std::move(images)}};
    });
}

// Both the notification readers and the in-app reader take the same rate and pitch. The values are
// narrowed to float for the readers' setters.
void HostApp::switchSpeechOn(const SpeechSettings& speech) {
    // The notification facade's readers (one per manager) and the in-app
    // manager's: on, at the scenario's voice.
    notificationFacade_->enableDemoAccessibility();
    for (const auto& manager : notificationFacade_->getNotificationManagers()) {
        const auto reader = manager->getContentReader();
        reader->setSpeechRate(static_cast<float>(speech.rate));
        reader->setPitchRate(static_cast<float>(speech.pitch));
    }
    inAppManager_->enableDemoAccessibility();
    inAppManager_->getContentReader()->setSpeechRate(static_cast<float>(speech.rate));
    inAppManager_->getContentReader()->setPitchRate(static_cast<float>(speech.pitch));
}

// Motion analysis is built only when the timeline has a location, visit or nearbyPlace event.
// Otherwise motionAnalysis_ stays null, and perform() skips it on lifecycle and motion events.
void HostApp::wireMotionAnalysis(const std::shared_ptr<vaylo::AnalyticsManager>& analytics) {
    const bool fed = std::any_of(scenario_.timeline.begin(), scenario_.timeline.end(), [](const TimelineEvent& event) {
        return event.type == EventType::location || event.type == EventType::visit ||
               event.type == EventType::nearbyPlace;
    });
    if (!fed) return;
    // The user-data opt-in is accepted on the shared initializer directly. It gets no "optin"
    // line, only the mention in the line below.
    vaylo::VayloInitializer::shared()->optinManager()->setOptinAccepted(vaylo::Optin::userData, true);
    // History queries are answered from motionHistory_, which perform() extends and reinstalls on
    // each motion event.
    world_.motion().answerHistoryQueriesFrom(motionHistory_);
    motionAccount_ = std::make_shared<MotionAnalysisAccount>(account_, epochSeconds(), analytics);
    // The motion analysis reads its own activity manager and context provider, not
    // contextProvider_. It shares the standard key-value store.
    motionAnalysis_ = vaylo::VayloMotionAnalysisManager::create(
        orvane::MotionContextProvider::create(std::make_shared<orvane::MotionActivityManager>()), motionAccount_,
        world_.keyValueStores().standard());
    motionAnalysis_->updateParameters(std::make_shared<vaylo::MotionAnalysisParameter>());
    // As a location delegate with visits monitored, it hears the visits that performMotionInput()
    // hands to the simulated location service.
    world_.location().addDelegate(motionAnalysis_);
    world_.location().startMonitoringVisits();
    account_->record("host", std::string("motion analysis wired: user-data opt-in given, default thresholds, visits "
                                         "monitored; its records go to ") +
                                 (analytics ? "the kit's analytics manager" : "the account only"));
}

// `now` is the world's time in milliseconds, and since(d) is d seconds before it. At 1000.5 s, now
// is 1000500 and since(30) is 970500.
void HostApp::performMotionInput(const TimelineEvent& event) {
    const auto now = static_cast<std::int64_t>(world_.now() * 1000);
    const auto since = [&](double seconds) { return now - static_cast<std::int64_t>(seconds * 1000); };
    const std::string point = numberText(event.latitude) + ", " + numberText(event.longitude);
    switch (event.type) {
    case EventType::location:
        account_->record("world", "location " + point + " (accuracy " + numberText(event.accuracy) + " m)", [&] {
            return Account::Fields{{"action", "location"}, {"lat", event.latitude}, {"lng", event.longitude}};
        });
        // A location event goes straight to the analysis, marked "gps" and stamped with the
        // current world time.
        motionAnalysis_->saveAndProcessLocation(
            std::make_shared<vaylo::MotionAnalysisLocation>("gps", now, event.latitude, event.longitude, event.altitude,
                                                            -1.0, event.accuracy, event.speed, -1.0, -1.0, -1.0));
        break;
    // A visit goes through the simulated location service rather than directly to the analysis.
    // Arrival is `duration` seconds before now, and departure is now.
    case EventType::visit: {
        account_->record("world", "visit at " + point + " for " + numberText(event.duration) + " s", [&] {
            return Account::Fields{{"action", "visit"}, {"lat", event.latitude}, {"lng", event.longitude}};
        });
        platform::Visit visit;
        visit.coordinate = {event.latitude, event.longitude};
        visit.horizontalAccuracy = event.accuracy;
        visit.arrivalDate = world_.now() - event.duration;
        visit.departureDate = world_.now();
        world_.location().visit(visit);
        break;
    }
    case EventType::nearbyPlace:
        account_->record("world", "nearby place " + event.placeId + " at " + numberText(event.distance) + " m", [&] {
            return Account::Fields{{"action", "nearbyPlace"}, {"place", event.placeId}};
        });
        // The nearby place covers the span from `duration` seconds ago until now.
        motionAnalysis_->enrich(std::make_shared<vaylo::NearbyPlace>(
            since(event.duration), now, event.latitude, event.longitude, event.radius, event.distance, event.placeId));
        break;
    default: break;
    }
}

// The world's time at scenario start: now minus elapsed. Contents and places made during the run
// are dated from it.
double HostApp::epochSeconds() const {
    return world_.now() - world_.elapsed();
}

void HostApp::wireNotifications() {
    // The place JSON manager is made first, because the parser and the facade both read place
    // contents through it.
    placeJsonManager_ = std::make_shared<HostPlaceJsonManager>(catalogue_, epochSeconds());
    notificationObserver_ = std::make_shared<NotificationObserver>(account_);
    notificationParser_ = std::make_shared<orvane::LocalNotificationParser>(placeJsonManager_);
    // The notification observer registers first for received contents. The redirect generator that
    // wire() may add comes after it.
    notificationParser_->registerReceiveNotificatonContentDelegate(notificationObserver_);
    // Images are downloaded through the platform's HTTP service (the
    // simulated one, scripted per address by the scenario).
    notificationFacade_ = orvane::EnterGlobalNotificationManager::create(
        notificationParser_, std::make_shared<orvane::DataHolderUserDefaults>(),
        std::make_shared<orvane::NotificationImageTask>(
            std::make_shared<orvane::HttpDownloader>(world_.services()->http)));
    notificationFacade_->registerPlaceJsonManager(placeJsonManager_);
    notificationFacade_->addPlaceResult(notificationObserver_);
    // Refusals by the global filters and by the campaign caps alike.
    notificationFacade_->setEnterNotificationFilterDelegate(notificationObserver_);
    // The campaign filter chain reports its refusals to the same observer as the global filters.
    notificationFacade_->getMultiNotificationManager()
        ->getNotificationFilterChainCampaign()
        .setNotificationFilterDelegate(notificationObserver_);
    // Notifications hear both proximity channels of place detection.
    placeDetection_->registerInProximityInForeground(orvane::AnyInProximityInForegroundDelegate(notificationFacade_));
    placeDetection_->registerInProximityInBackground(orvane::AnyInProximityInBackgroundDelegate(notificationFacade_));
    // The bridge on the centre: displays to the facade, taps to its parser.
    auto dispatcher = orvane::NotificationDelegateDispatcher::instance();
    dispatcher->registerDisplayDelegate(notificationFacade_);
    dispatcher->registerReceiverDelegate(notificationParser_);
}

void HostApp::wireInAppActions() {
    const ScenarioSettings& settings = scenario_.settings;
    // The listener follows the scenario's script for showing, agreeing to take down, and
    // finishing, on its own serial runner.
    inAppListener_ = std::make_shared<InAppListener>(
        account_, InAppListener::Script{settings.inAppShows, settings.inAppAgreesToTakeDown, settings.inAppFinishAfter},
        world_.scheduler().createSerialRunner("host.inApp"));
    inAppManager_ = std::make_shared<orvane::InAppActionManager>(world_.services()->keyValueStores->standard());
    inAppManager_->setInAppActionDelegate(inAppListener_);
    // The in-app manager hears only the foreground proximity channel.
    placeDetection_->registerInProximityInForeground(orvane::AnyInProximityInForegroundDelegate(inAppManager_));
}

// The event's identifier wins. Without one, the latest delivered notification is used, and nothing
// when none was delivered.
std::optional<std::string> HostApp::notificationTarget(const TimelineEvent& event) {
    if (event.notificationId) return event.notificationId;
    const auto latest = world_.notifications().latestDelivered();
    if (!latest) return std::nullopt;
    return latest->request.identifier;
}

// Moves only forward: a time at or before the elapsed time just runs to idle. At elapsed 10 s,
// moveTo(25) advances 15 s, then runs what is due.
void HostApp::moveTo(double at) {
    const double now = world_.elapsed();
    const std::size_t advanced = at > now ? world_.advance(at - now) : 0;
    countTasks(advanced + world_.runUntilIdle());
}

// Counts tasks across the whole run. Once the total passes kMaxTasks, the run stops with an
// exception that gives the elapsed time.
void HostApp::countTasks(std::size_t count) {
    tasksRun_ += count;
    if (tasksRun_ > kMaxTasks) {
        throw std::runtime_error("the kit kept the world busy (more than " + std::to_string(kMaxTasks) +
                                 " tasks); stopped at " + numberText(world_.elapsed()) + " s");
    }
}

// A full account stops the run with an exception. Otherwise the method returns true once the
// account no longer takes lines, which ends the run quietly.
bool HostApp::accountClosed() const {
    if (account_->full()) {
        throw std::runtime_error("the account would grow past " + std::to_string(account_->maxBytes()) +
                                 " bytes; stopped at " + numberText(world_.elapsed()) + " s");
    }
    return !account_->open();
}

void HostApp::run() {
    if (accountClosed()) return;
    // Repeated ranging passes become one step each, in time order; steps of
    // equal time keep the timeline's order. The passes of one event share
    // their preparation.
    std::vector<RangingPass> passes;
    // The reserve covers every rangeBeacons event, so emplace_back never reallocates. Steps keep
    // raw pointers into passes, and a reallocation would move the passes out from under them.
    passes.reserve(static_cast<std::size_t>(
        std::count_if(scenario_.timeline.begin(), scenario_.timeline.end(),
                      [](const TimelineEvent& event) { return event.type == EventType::rangeBeacons; })));
    struct Step {
        double at;
        const TimelineEvent* event;
        RangingPass* pass; // set for a ranging pass
    };
    std::vector<Step> steps;
    for (const auto& event : scenario_.timeline) {
        if (event.type != EventType::rangeBeacons) {
            steps.push_back({event.at, &event, nullptr});
            continue;
        }
        RangingPass* pass = &passes.emplace_back(prepareRanging(event));
        // An event repeated 3 times from 10 s every 2 s becomes steps at 10, 12 and 14 s, all
        // sharing one prepared pass. A repeat of 0 gives no step.
        for (int i = 0; i < event.repeat; ++i) steps.push_back({event.at + i * event.interval, &event, pass});
    }
    // stable_sort keeps the timeline's order among steps of equal time.
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.at < b.at; });

    double lastAt = 0;
    for (const auto& step : steps) {
        // The first move brings the world to the step's time. The second runs what the step
        // started, without advancing, since the time is the same.
        moveTo(step.at);
        if (step.pass != nullptr) {
            rangeBeacons(*step.pass);
        } else {
            perform(*step.event);
        }
        moveTo(step.at);
        lastAt = step.at;
        if (accountClosed()) return;
    }

    // Let the kit finish: answers still on their way, debounces, delays.
    const double limit = lastAt + kDrainSeconds;
    // Due tasks run one at a time, up to an hour past the last step. With the last step at 100 s,
    // a task due at 3700 runs, and one due at 3700.5 is left. Every task is counted, and the
    // account is checked after each.
    while (auto due = world_.nextDueTime()) {
        if (*due > limit) break;
        world_.runNext();
        countTasks(1);
        if (accountClosed()) return;
    }
    // The last check raises if the summary lines themselves filled the account.
    summarise();
    accountClosed();
}

// Built once per event, with both messages ready, so each repeat only picks one.
HostApp::RangingPass HostApp::prepareRanging(const TimelineEvent& event) const {
    RangingPass pass;
    std::string seen;
    for (const auto& beacon : event.beacons) {
        pass.visible.push_back(platformBeacon(beacon));
        if (!seen.empty()) seen += ", ";
        seen += catalogue_->label(orvane::PlaceBeacon(pass.visible.back()));
    }
    pass.message = "ranging pass sees " + (seen.empty() ? std::string("no beacon") : seen);
    pass.messageUnheard = pass.message + " (no region is ranged: nobody hears it)";
    return pass;
}

// The provider's proximity record learns the beacons before the world runs the range cycle.
// `heard` is the number of ranged regions that received them.
void HostApp::rangeBeacons(RangingPass& pass) {
    proximities_->ranged(pass.visible);
    const std::size_t heard = world_.location().rangeCycle(pass.visible);
    account_->record("world", heard == 0 ? pass.messageUnheard : pass.message, [&] {
        // The beacon descriptions are built only when the fields are asked for, then cached in the
        // pass for its later repeats.
        if (pass.described.is_null()) {
            pass.described = Account::Fields::array();
            for (const auto& beacon : pass.visible) {
                pass.described.push_back(catalogue_->describe(orvane::PlaceBeacon(beacon)));
            }
        }
        return Account::Fields{{"action", "rangeBeacons"}, {"beacons", pass.described}, {"rangedRegions", heard}};
    });
}

void HostApp::perform(const TimelineEvent& event) {
    auto& sim = world_.location();
    switch (event.type) {
    case EventType::foreground:
        account_->record("app", "to the foreground", [&] { return Account::Fields{{"state", "foreground"}}; });
        // The foreground state is "active"; background is set as "background".
        world_.application().setApplicationState(platform::ApplicationState::active);
        placeDetection_->onAppInForeground();
        contextProvider_->onAppInForeground();
        notificationFacade_->onAppInForeground();
        // Motion analysis and analytics are told only when they were wired.
        if (motionAnalysis_) motionAnalysis_->onAppInForeground();
        if (analytics_) analytics_->onForeground();
        if (deviceStatus_) deviceStatus_->onAppInForeground();
        break;
    case EventType::background:
        account_->record("app", "to the background", [&] { return Account::Fields{{"state", "background"}}; });
        world_.application().setApplicationState(platform::ApplicationState::background);
        placeDetection_->onAppInBackground();
        contextProvider_->onAppInBackground();
        notificationFacade_->onAppInBackground();
        if (motionAnalysis_) motionAnalysis_->onAppInBackground();
        if (analytics_) analytics_->onBackground();
        if (deviceStatus_) deviceStatus_->onAppInBackground();
        break;
    case EventType::enterRegion:
    case EventType::exitRegion: {
        const bool enter = event.type == EventType::enterRegion;
        // Written first: the kit's reaction follows on this line.
        account_->record("world",
                         std::string(enter ? "the device enters the " : "the device leaves the ") +
                             regionLabel(*catalogue_, event.regionIdentifier),
                         [&] {
                             return Account::Fields{{"action", enter ? "enterRegion" : "exitRegion"},
                                                    {"region", event.regionIdentifier}};
                         });
        // A false answer adds a second line. The kit hears nothing of the region change.
        const bool told = enter ? sim.enterRegion(event.regionIdentifier) : sim.exitRegion(event.regionIdentifier);
        if (!told) {
            account_->record("world", "not reported: the region is not monitored or location is not allowed", [&] {
                return Account::Fields{{"action", "notReported"}, {"region", event.regionIdentifier}};
            });
        }
        break;
    }
    case EventType::motion: {
        platform::MotionActivity activity;
        activity.startDate = world_.now();
        activity.stationary = event.activity == "stationary";
        activity.walking = event.activity == "walking";
        activity.running = event.activity == "running";
        activity.automotive = event.activity == "automotive";
        activity.cycling = event.activity == "cycling";
        activity.unknown = event.activity == "unknown";
        activity.confidence = event.confidence;
        // event.confidence indexes these three names, so it must be 0, 1 or 2.
        static const char* const confidences[] = {"low", "medium", "high"};
        account_->record(
            "world", "activity sample: " + event.activity + ", " + confidences[event.confidence] + " confidence", [&] {
                return Account::Fields{
                    {"action", "motion"}, {"activity", event.activity}, {"confidence", event.confidence}};
            });
        // The sample joins the answered history only when motion analysis runs. pushActivity()
        // delivers it live either way, and a false return means no activity updates are running.
        if (motionAnalysis_) {
            motionHistory_.push_back(activity);
            world_.motion().answerHistoryQueriesFrom(motionHistory_);
        }
        if (!world_.motion().pushActivity(activity)) {
            account_->record("world", "not delivered: no activity updates run", [&] {
                return Account::Fields{{"action", "notDelivered"}};
            });
        }
        break;
    }
    case EventType::providerFailure: {
        // Any failure kind other than "backend" is taken as a network failure.
        const bool backend = event.failureKind == "backend";
        account_->record("world",
                         event.duration > 0 ? std::string(backend ? "the back end fails" : "the network is down") +
                                                  " for " + numberText(event.duration) + " s"
                                            : std::string("the provider works again"),
                         [&] {
                             return Account::Fields{{"action", "providerFailure"},
                                                    {"failure", event.failureKind},
                                                    {"duration", event.duration}};
                         });
        // A duration of 0 or less passes Failure::none, which ends a failure in progress.
        provider_->failFor(event.duration > 0
                               ? (backend ? CatalogueProvider::Failure::backend : CatalogueProvider::Failure::network)
                               : CatalogueProvider::Failure::none,
                           event.duration);
        break;
    }
    case EventType::places: {
        std::vector<orvane::PlacePtr> places;
        std::string seen;
        for (const auto& place : event.places) {
            // Each reported place is a HostPlaceLocation with its id and distance. Its label comes
            // from the catalogue.
            places.push_back(std::make_shared<HostPlaceLocation>(place.id, place.distance));
            seen += (seen.empty() ? "" : ", ") + catalogue_->label(*places.back());
        }
        account_->record("world", "the host's geofence detector reports " + (seen.empty() ? "no place" : seen), [&] {
            return Account::Fields{{"action", "places"}, {"places", places.size()}};
        });
        geofences_->report(places);
        break;
    }
    case EventType::authorization:
        account_->record("world", "location permission: " + event.authorization, [&] {
            return Account::Fields{{"action", "authorization"}, {"status", event.authorization}};
        });
        // The name goes through authorization(), so an unchecked name sets authorizedAlways.
        sim.setAuthorizationStatus(authorization(event.authorization));
        break;
    case EventType::expireBackgroundTasks:
        account_->record("world", "the platform expires the open background tasks", [&] {
            return Account::Fields{{"action", "expireBackgroundTasks"}};
        });
        world_.application().expireAllBackgroundTasks();
        break;
    case EventType::note: account_->record("note", event.text); break;
    case EventType::tapNotification:
    case EventType::dismissNotification: {
        const bool tap = event.type == EventType::tapNotification;
        const auto target = notificationTarget(event);
        // With no target, only a line is written, and the world is not touched.
        if (!target) {
            account_->record("world", std::string("no delivered notification to ") + (tap ? "tap" : "dismiss"), [&] {
                return Account::Fields{{"action", tap ? "tapNotification" : "dismissNotification"}};
            });
            break;
        }
        account_->record("world",
                         std::string(tap ? "the user taps the notification " : "the user dismisses the notification ") +
                             *target,
                         [&] {
                             return Account::Fields{{"action", tap ? "tapNotification" : "dismissNotification"},
                                                    {"identifier", *target}};
                         });
        // A false answer means the identifier is not among the delivered notifications; a second
        // line says nothing happens.
        const bool listed = tap ? world_.notifications().tap(*target) : world_.notifications().dismiss(*target);
        if (!listed) {
            account_->record("world", "not delivered: nothing happens", [&] {
                return Account::Fields{{"action", "notListed"}, {"identifier", *target}};
            });
        }
        break;
    }
    case EventType::remoteNotification: {
        platform::NotificationRequest request;
        // A remote notification event must carry an identifier.
        request.identifier = *event.notificationId;
        request.content.title = event.notificationTitle;
        request.content.body = event.notificationBody;
        std::string carried;
        if (event.notificationContent) {
            // The named content must be in the catalogue, since both the entry and the content are
            // dereferenced.
            const auto [entry, content] = catalogue_->findContent(*event.notificationContent);
            const auto placeContent = std::make_shared<HostPlaceContent>(*content, entry->placeId, epochSeconds());
            // Dated as delivered now, as the back end stamps its pushes.
            placeContent->setDeliveredDate(world_.now());
            // The place content travels as place JSON under the notification manager's key, the
            // same form the parser reads back on a tap.
            request.content.userInfo = nlohmann::json{{orvane::NotificationManager::KEY_PLACE_NOTIFICATION_JSON,
                                                       placeJsonManager_->placeInformationToJson(placeContent)}};
            carried = ", carrying the content " + placeContent->describedAs();
        }
        account_->record("world",
                         "a remote notification is delivered: " + request.identifier + " \"" + request.content.title +
                             "\"" + carried,
                         [&] {
                             return Account::Fields{{"action", "remoteNotification"},
                                                    {"identifier", request.identifier},
                                                    {"content", event.notificationContent.value_or("")}};
                         });
        world_.notifications().deliverRemote(std::move(request));
        break;
    }
    case EventType::notificationSettings:
        account_->record("world", "the user opens the notification settings", [&] {
            return Account::Fields{{"action", "notificationSettings"}};
        });
        world_.notifications().openSettings(std::nullopt);
        break;
    case EventType::refuseNotifications: {
        std::string what;
        // Both parts are optional. With neither set, the line's text is empty.
        if (event.notificationsAllowed) {
            what = *event.notificationsAllowed ? "the user allows notifications" : "the user turns notifications off";
            world_.notifications().setAuthorization(*event.notificationsAllowed);
        }
        if (event.refuseCount > 0) {
            if (!what.empty()) what += "; ";
            what += "the centre refuses the next " +
                    (event.refuseCount == 1 ? std::string("request") : std::to_string(event.refuseCount) + " requests");
            world_.notifications().refuseNextAdds(static_cast<std::size_t>(event.refuseCount),
                                                  platform::NotificationError{99, "refused by the scenario"});
        }
        account_->record("world", what, [&] {
            Account::Fields fields{{"action", "refuseNotifications"}, {"count", event.refuseCount}};
            if (event.notificationsAllowed) fields["allowed"] = *event.notificationsAllowed;
            return fields;
        });
        break;
    }
    case EventType::finishInAppAction:
        account_->record("world", "the user finishes the in-app action on screen", [&] {
            return Account::Fields{{"action", "finishInAppAction"}};
        });
        // A finish with nothing on screen gets an extra "inapp" line.
        if (!inAppListener_->finishShown()) account_->record("inapp", "no in-app action on screen to finish");
        break;
    case EventType::location:
    case EventType::visit:
    case EventType::nearbyPlace: performMotionInput(event); break;
    // The loader takes these only with analytics settings.
    case EventType::optin:
        // The loader takes these events only with analytics settings, so the null check does not
        // skip a scripted event.
        if (analytics_) analytics_->optin(event.optin, event.accepted);
        break;
    case EventType::analyticsSettings:
        if (analytics_) analytics_->deliverSettings(event.document);
        break;
    case EventType::logRecord:
        if (analytics_) analytics_->sendRecords(event.logKind, event.count, event.push);
        break;
    case EventType::uploadFailure:
        if (analytics_) analytics_->failUploads(event.failureStatus, event.duration);
        break;
    case EventType::wifi:
        account_->record("world", std::string("the user turns Wi-Fi ") + (event.wifiOn ? "on" : "off"), [&] {
            return Account::Fields{{"action", "wifi"}, {"on", event.wifiOn}};
        });
        world_.device().setWifiEnabled(event.wifiOn);
        break;
    case EventType::bluetooth:
        account_->record("world", "Bluetooth: " + event.bluetoothState, [&] {
            return Account::Fields{{"action", "bluetooth"}, {"state", event.bluetoothState}};
        });
        world_.bluetooth().setState(bluetoothState(event.bluetoothState));
        break;
    // Ranging passes never come through perform(), and "advance" only moves time, which run()
    // already did.
    case EventType::rangeBeacons: break; // a step of its own: see run()
    case EventType::advance: break;
    }
}

// Analytics totals come first, when analytics runs. Refusals add the observer's count to the
// notification centre's.
void HostApp::summarise() {
    if (analytics_) {
        account_->record("analytics", analytics_->summary(), [&] { return analytics_->summaryFields(); });
    }
    auto& sim = world_.location();
    // The monitored regions are read once, so the line and the fields list the same regions.
    const auto monitoredRegions = sim.monitoredRegions();
    std::string monitored;
    for (const auto& region : monitoredRegions) {
        if (!monitored.empty()) monitored += ", ";
        monitored += regionLabel(*catalogue_, region->identifier());
    }
    account_->record("summary",
                     "provider calls " + std::to_string(provider_->fetchCount()) + " (" +
                         std::to_string(provider_->errorCount()) + " failed); background tasks begun " +
                         std::to_string(application_->begun()) + ", ended " + std::to_string(application_->ended()) +
                         ", still open " + std::to_string(application_->openTasks()) + "; last resolution " +
                         observer_->lastStatus() + "; monitored: " + (monitored.empty() ? "none" : monitored) +
                         "; notifications scheduled " + std::to_string(notificationCenter_->scheduled()) +
                         ", delivered " + std::to_string(notificationCenter_->delivered()) + ", finalised " +
                         std::to_string(notificationObserver_->finalised()) + ", refused " +
                         std::to_string(notificationObserver_->refused() + notificationCenter_->refused()) +
                         ", answered " + std::to_string(notificationObserver_->answered()) +
                         "; in-app actions offered " + std::to_string(inAppListener_->offered()) + ", shown " +
                         std::to_string(inAppListener_->shown()) + ", taken down " +
                         std::to_string(inAppListener_->takenDown()) + ", finished " +
                         std::to_string(inAppListener_->finished()),
                     [&] {
                         Account::Fields regions = Account::Fields::array();
                         for (const auto& region : monitoredRegions) regions.push_back(region->identifier());
                         return Account::Fields{{"providerCalls", provider_->fetchCount()},
                                                {"providerErrors", provider_->errorCount()},
                                                {"tasksBegun", application_->begun()},
                                                {"tasksEnded", application_->ended()},
                                                {"tasksOpen", application_->openTasks()},
                                                {"strayTaskEnds", application_->strayEnds()},
                                                {"lastStatus", observer_->lastStatus()},
                                                {"monitoredRegions", std::move(regions)},
                                                {"rangedRegions", sim.rangedRegionCount()},
                                                {"notificationsScheduled", notificationCenter_->scheduled()},
                                                {"notificationsDelivered", notificationCenter_->delivered()},
                                                {"notificationsFinalised", notificationObserver_->finalised()},
                                                {"notificationsRefused",
                                                 notificationObserver_->refused() + notificationCenter_->refused()},
                                                {"notificationsAnswered", notificationObserver_->answered()},
                                                {"inAppOffered", inAppListener_->offered()},
                                                {"inAppShown", inAppListener_->shown()},
                                                {"inAppTakenDown", inAppListener_->takenDown()},
                                                {"inAppFinished", inAppListener_->finished()}};
                     });
}

} // namespace host

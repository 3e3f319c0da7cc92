/*
 * Decides when the kit ranges its UUID regions. In foreground, ranging follows the
 * scan-in-foreground setting. In background, an entry into a UUID region or an exit from any kit
 * region opens a ranging period, held open by an application background task when an application
 * is given, and optionally preceded by a background synchronisation. All state (both settings, the
 * background flag, the ranging flag, the pending synchronisation and the task identifier) is read
 * and written inside synchronous blocks on the user-initiated queue, and the private steps assume
 * they already run there. A period closes on return to foreground, on settings that disallow
 * background scanning, on reset, on an explicit stop, or when the task expires.
 */
#include "OrvaneBeaconDetection/ranging/RangingManagerBgFg.hpp"

#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"

#include <atomic>
#include <string>
#include <utility>

namespace orvane {
namespace {

constexpr const char* kLogSource = "beacondetection/OrvaneBeaconDetection/ranging/RangingManagerBgFg";

template <LogItemsBuilder Build>
void debug(Build&& build, const char* function, int line) {
    GlobalLogger::shared().debug(std::forward<Build>(build), kLogSource, function, line);
}

bool hasPrefix(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

const char* boolText(bool value) {
    return value ? "true" : "false";
}

} // namespace

// Construction goes only through here so that the object is owned by a shared_ptr; the
// weak_from_this calls in the synchronisation and expiry blocks depend on that.
std::shared_ptr<RangingManagerBgFg> RangingManagerBgFg::create(
    std::shared_ptr<platform::Application> app, std::shared_ptr<BeaconRegionManager> beaconRegionManager,
    std::shared_ptr<BackgroundRangingConsumer> backgroundRangingConsumer,
    std::shared_ptr<ParameterBackgroundSynchro> backgroundSynchro) {
    return std::shared_ptr<RangingManagerBgFg>(new RangingManagerBgFg(std::move(app), std::move(beaconRegionManager),
                                                                      std::move(backgroundRangingConsumer),
                                                                      std::move(backgroundSynchro)));
}

RangingManagerBgFg::RangingManagerBgFg(std::shared_ptr<platform::Application> app,
                                       std::shared_ptr<BeaconRegionManager> beaconRegionManager,
                                       std::shared_ptr<BackgroundRangingConsumer> backgroundRangingConsumer,
                                       std::shared_ptr<ParameterBackgroundSynchro> backgroundSynchro)
    : app_(std::move(app)),
      beaconRegionManager_(std::move(beaconRegionManager)),
      backgroundRangingConsumer_(std::move(backgroundRangingConsumer)),
      backgroundSynchro_(std::move(backgroundSynchro)),
      synchroQueue_(DispatchQueueUtils::userInitiated()) {}

RangingManagerBgFg::~RangingManagerBgFg() {
    if (app_ && bgTaskIdentifier_ != platform::invalidBackgroundTask) app_->endBackgroundTask(bgTaskIdentifier_);
}

void RangingManagerBgFg::locationManagerDidEnterRegion(LocationManager& /*manager*/,
                                                       const platform::RegionPtr& region) {
    if (!region) return;
    synchroQueue_->sync([&] {
        const std::string& identifier = region->identifier();
        debug(
            [&] {
                return LogItems{"enter in region: ", identifier, " - isOnBackground: ", boolText(isOnBackground_)};
            },
            "locationManager(_:didEnterRegion:)", __LINE__);
        // Only entries into UUID regions start a period; entries into per-beacon regions are only
        // logged.
        if (hasPrefix(identifier, beaconRegionManager_->uuidName()) && isOnBackground_) {
            debug([] { return LogItems{"start ranging in background on entry in uuid region"}; },
                  "locationManager(_:didEnterRegion:)", __LINE__);
            doActionInBackgroundAndStartRanging();
        }
    });
}

void RangingManagerBgFg::locationManagerDidExitRegion(LocationManager& /*manager*/, const platform::RegionPtr& region) {
    if (!region) return;
    synchroQueue_->sync([&] {
        const std::string& identifier = region->identifier();
        debug(
            [&] {
                return LogItems{"exit from region: ", identifier, " - isOnBackground: ", boolText(isOnBackground_)};
            },
            "locationManager(_:didExitRegion:)", __LINE__);
        const bool isBeaconRegion = hasPrefix(identifier, beaconRegionManager_->beaconName());
        if (isOnBackground_) {
            if (hasPrefix(identifier, beaconRegionManager_->uuidName()) || isBeaconRegion) {
                debug([] { return LogItems{"start ranging in background on exit from region"}; },
                      "locationManager(_:didExitRegion:)", __LINE__);
                doActionInBackgroundAndStartRanging();
            } else {
                debug(
                    [] {
                        return LogItems{"exit from a region which is not a Orvane Beacon Region - no ranging launch"};
                    },
                    "locationManager(_:didExitRegion:)", __LINE__);
            }
        }
        // A per-beacon region is dropped after its first exit, in foreground too.
        // BeaconRegionManager::stopMonitoring also forgets it, so a later choice naming that
        // beacon monitors it again. The nested call runs inline because this block is already on
        // the user-initiated queue.
        if (isBeaconRegion) {
            debug(
                [&] {
                    return LogItems{"stop monitoring region: ", identifier};
                },
                "locationManager(_:didExitRegion:)", __LINE__);
            if (auto beaconRegion = std::dynamic_pointer_cast<const platform::BeaconRegion>(region)) {
                beaconRegionManager_->stopMonitoring(*beaconRegion);
            }
        }
    });
}

void RangingManagerBgFg::onAppInBackground() {
    synchroQueue_->sync([&] {
        // Foreground ranging stops before the flag flips; from then on, background ranging starts
        // only from a region event.
        beaconRegionManager_->stopRangingInUuidRegions();
        isOnBackground_ = true;
    });
}

void RangingManagerBgFg::onAppInForeground() {
    // Two separate blocks: the first closes a background period while isOnBackground_ is still
    // true, which stopRangingInBagNotSync requires; the second clears the flags and restarts
    // foreground ranging if it is allowed.
    synchroQueue_->sync([&] { stopRangingInBagNotSync(); });
    synchroQueue_->sync([&] {
        isOnBackground_ = false;
        isRangingInBackground_ = false;
        if (canScanInForeground_) beaconRegionManager_->startRangingInUuidRegions();
    });
}

void RangingManagerBgFg::updateParameters(std::shared_ptr<RangingManagerBgFgParameters> parameters) {
    if (!parameters) return;
    synchroQueue_->sync([&] {
        debug([] { return LogItems{"RangingManager - update parameters"}; }, "updateParameters(_:)", __LINE__);
        canScanInForeground_ = parameters->scanInForeground();
        canScanInBackground_ = parameters->scanInBackground();
        // In background a settings change can only stop ranging: a disallowed scan closes the open
        // period, while an allowed one waits for the next region event.
        if (isOnBackground_) {
            if (!canScanInBackground_) stopRangingInBagNotSync();
        } else if (canScanInForeground_) {
            beaconRegionManager_->startRangingInUuidRegions();
        } else {
            beaconRegionManager_->stopRangingInUuidRegions();
        }
    });
}

void RangingManagerBgFg::reset() {
    synchroQueue_->sync([&] {
        canScanInForeground_ = false;
        canScanInBackground_ = false;
        // With both settings cleared, neither a later region event nor a return to foreground
        // starts ranging until new parameters arrive.
        if (isOnBackground_) {
            stopRangingInBagNotSync();
        } else {
            beaconRegionManager_->stopRangingInUuidRegions();
        }
    });
}

void RangingManagerBgFg::stopRangingInBackground() {
    synchroQueue_->sync([&] { stopRangingInBagNotSync(); });
}

void RangingManagerBgFg::doActionInBackgroundAndStartRanging() {
    // Runs inside a queue block. Without a synchronisation component, ranging starts at once.
    // Otherwise the completion block starts it, and triggers that arrive during a running
    // synchronisation only wait for that completion.
    if (isRangingInBackground_ || !isOnBackground_) return;
    if (!backgroundSynchro_) {
        startRangingInBackground();
        return;
    }
    debug([] { return LogItems{"RangingManager - launch background synchro before ranging"}; },
          "doActionInBackgroundAndStartRanging()", __LINE__);
    if (bgActionInProgress_) return; // the running synchronisation's completion starts the ranging
    bgActionInProgress_ = true;
    std::weak_ptr<RangingManagerBgFg> weakSelf = weak_from_this();
    // The completion re-enters the queue before touching any state. startRangingInBackground then
    // clears bgActionInProgress_ and rechecks the flags, so a return to foreground in the meantime
    // opens no period.
    backgroundSynchro_->launchBackgroundSynchro([weakSelf] {
        debug([] { return LogItems{"RangingManager - background synchro end"}; },
              "doActionInBackgroundAndStartRanging()", __LINE__);
        if (auto self = weakSelf.lock()) {
            self->synchroQueue_->sync([&] { self->startRangingInBackground(); });
        }
    });
}

void RangingManagerBgFg::startRangingInBackground() {
    // Cleared first so that a completion which finds ranging disallowed still lets the next region
    // event launch a new synchronisation.
    bgActionInProgress_ = false;
    // A period opens only in background: one opened in foreground would hold
    // a task that no later step ends.
    if (!canScanInBackground_ || isRangingInBackground_ || !isOnBackground_) return;
    isRangingInBackground_ = true;
    debug([] { return LogItems{"RangingManager - start ranging"}; }, "startRangingInBackground()", __LINE__);

    // A held task is kept: replacing its identifier would leave it open.
    if (app_ && bgTaskIdentifier_ == platform::invalidBackgroundTask) {
        // The identifier is known only after beginBackgroundTask returns. The expiry handler
        // therefore reads it from this shared atomic cell rather than from bgTaskIdentifier_,
        // which by then may hold a later task.
        auto taskCell =
            std::make_shared<std::atomic<platform::BackgroundTaskIdentifier>>(platform::invalidBackgroundTask);
        std::weak_ptr<RangingManagerBgFg> weakSelf = weak_from_this();
        bgTaskIdentifier_ = app_->beginBackgroundTask(kBackgroundTaskName, [weakSelf, taskCell] {
            debug([] { return LogItems{" ranging bg task has expery - stop ranging"}; }, "startRangingInBackground()",
                  __LINE__);
            // A manager that is gone ended its task on destruction.
            if (auto self = weakSelf.lock()) {
                // Read on the queue: the block that began the task has stored
                // its identifier by then.
                self->synchroQueue_->sync([&] { self->backgroundTaskExpired(taskCell->load()); });
            }
        });
        taskCell->store(bgTaskIdentifier_);
    }
    // The consumer hook runs first, then the UUID regions are ranged; the ranging call does
    // nothing if ranging is already on.
    backgroundRangingConsumer_->beforeStartingBackgroundRanging();
    beaconRegionManager_->startRangingInUuidRegions();
}

void RangingManagerBgFg::backgroundTaskExpired(platform::BackgroundTaskIdentifier identifier) {
    // If a newer task has begun since this one, the stored identifier differs from the expired one
    // and the newer task is left alone.
    stopRangingInBagNotSync();
    // The stop step ends the task only for an open period in background; the
    // expired task is ended whatever the state.
    if (identifier != platform::invalidBackgroundTask && bgTaskIdentifier_ == identifier) endBackgroundTask();
}

void RangingManagerBgFg::stopRangingInBagNotSync() {
    debug([] { return LogItems{"RangingManager - stop ranging"}; }, "stopRangingInBagNotSync()", __LINE__);
    // Both flags are required, so in foreground this leaves the UUID ranging that the foreground
    // setting started running.
    if (!isRangingInBackground_ || !isOnBackground_) return;
    isRangingInBackground_ = false;
    beaconRegionManager_->stopRangingInUuidRegions();
    endBackgroundTask();
}

void RangingManagerBgFg::endBackgroundTask() {
    if (bgTaskIdentifier_ == platform::invalidBackgroundTask) return;
    debug([] { return LogItems{"RangingManager - end background task"}; }, "endBackgroundTask()", __LINE__);
    if (app_) app_->endBackgroundTask(bgTaskIdentifier_);
    // Resetting to invalidBackgroundTask makes a second call return early, so a task is never
    // ended twice from here.
    bgTaskIdentifier_ = platform::invalidBackgroundTask;
}

// These inspection accessors read each field through the queue, so they wait for any block in
// progress.
bool RangingManagerBgFg::canScanInForeground() const {
    return synchroQueue_->syncResult([&] { return canScanInForeground_; });
}
bool RangingManagerBgFg::canScanInBackground() const {
    return synchroQueue_->syncResult([&] { return canScanInBackground_; });
}
bool RangingManagerBgFg::isOnBackground() const {
    return synchroQueue_->syncResult([&] { return isOnBackground_; });
}
bool RangingManagerBgFg::isRangingInBackground() const {
    return synchroQueue_->syncResult([&] { return isRangingInBackground_; });
}
bool RangingManagerBgFg::bgActionInProgress() const {
    return synchroQueue_->syncResult([&] { return bgActionInProgress_; });
}
platform::BackgroundTaskIdentifier RangingManagerBgFg::bgTaskIdentifier() const {
    return synchroQueue_->syncResult([&] { return bgTaskIdentifier_; });
}

} // namespace orvane

/*
 * Forwards background place reports to the shared merger and keeps a platform background task
 * alive while the merge resolves. Reports begin the task. A final resolver answer received in the
 * background, the task's expiry handler, or the destructor ends it. All of these go through one
 * atomic held slot, so whoever empties that slot is the one who ends the task. Successful
 * resolutions fan out to a copy-on-write consumer snapshot, and only while the background flag is
 * set.
 */
#include "OrvaneDetection/PlaceProximityBackgroundMerger.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneDetection/LogText.hpp"
#include "OrvaneDetection/WeakResolverDelegate.hpp"

#include <algorithm>
#include <string>

namespace orvane {
namespace {

constexpr const char* kLogSource = "placedetection/OrvaneDetection/PlaceProximityBackgroundMerger";
constexpr const char* placesFunction = "placesInProximityInBackground(detectionManager:places:)";

} // namespace

// The object is built in two phases: shared_from_this cannot be used inside the constructor, and
// the resolver registration needs a shared owner. The private constructor forces callers through
// create.
std::shared_ptr<PlaceProximityBackgroundMerger> PlaceProximityBackgroundMerger::create(
    std::shared_ptr<PlaceProximityMerger> merger, std::shared_ptr<platform::Application> app) {
    auto backgroundMerger = std::shared_ptr<PlaceProximityBackgroundMerger>(
        new PlaceProximityBackgroundMerger(std::move(merger), std::move(app)));
    backgroundMerger->placeProximityMerger_->registerResolverListener(backgroundMerger->resolverDelegate());
    return backgroundMerger;
}

PlaceProximityBackgroundMerger::PlaceProximityBackgroundMerger(std::shared_ptr<PlaceProximityMerger> merger,
                                                               std::shared_ptr<platform::Application> app)
    : placeProximityMerger_(std::move(merger)),
      proximityBackgroundSet_(std::make_shared<const Consumers>()),
      app_(std::move(app)) {
    // With no app object, beginMergeTaskIfNone returns at once on every report, so the warning is
    // the only trace of this.
    if (!app_) {
        GlobalLogger::shared().warning(
            [] {
                return LogItems{"PlaceProximityBackgroundMerger - no application object: merges in background "
                                "run without a background task"};
            },
            kLogSource, "init(placeProximityMerger:app:)", __LINE__);
    }
}

PlaceProximityBackgroundMerger::~PlaceProximityBackgroundMerger() {
    // exchange empties the slot, so an answer or handler arriving afterwards finds nothing held
    // and ends nothing.
    const auto held = bgTaskIdentifier_.exchange(platform::invalidBackgroundTask);
    if (held != platform::invalidBackgroundTask && app_) app_->endBackgroundTask(held);
}

AnyResolverDelegate PlaceProximityBackgroundMerger::resolverDelegate() {
    return WeakResolverDelegate::wrap(shared_from_this());
}

void PlaceProximityBackgroundMerger::placesInProximityInBackground(const AnyDetectionManager& detectionManager,
                                                                   const std::vector<PlacePtr>& places) {
    beginMergeTaskIfNone();
    GlobalLogger::shared().debug(
        [&] { return LogItems{"bgMerger - merge content for place(s): " + LogText::places(places)}; }, kLogSource,
        placesFunction, __LINE__);
    placeProximityMerger_->merge(detectionManager, places);
}

void PlaceProximityBackgroundMerger::beginMergeTaskIfNone() {
    // This quick check is not a lock: two reports can both pass it. The compare-exchange below
    // settles which task is kept.
    if (!app_ || bgTaskIdentifier_.load() != platform::invalidBackgroundTask) return;

    // The handler ends the task it was made for. The platform may call it
    // before beginBackgroundTask has answered the identifier: it then only
    // marks the task expired, and the task is ended here once it is known.
    struct OwnTask {
        std::atomic<platform::BackgroundTaskIdentifier> identifier{platform::invalidBackgroundTask};
        std::atomic<bool> expired{false};
    };
    // own is shared between this call and the handler, because the platform may run the handler
    // before its identifier has been stored.
    auto own = std::make_shared<OwnTask>();
    // The handler holds the merger weakly, so the platform's copy of the handler does not keep the
    // merger alive.
    std::weak_ptr<PlaceProximityBackgroundMerger> weakSelf = weak_from_this();
    const auto identifier = app_->beginBackgroundTask(BG_TASK_NAME, [weakSelf, own] {
        GlobalLogger::shared().debug(
            [] { return LogItems{"PlaceProximityBackgroundMerger - mergerPlace task has expery"}; }, kLogSource,
            placesFunction, __LINE__);
        // expired is set before the identifier is read. If the identifier is still invalid here,
        // endMergeTaskIfHeld returns early and the begin path sees the flag and ends the task
        // itself.
        own->expired.store(true);
        if (auto self = weakSelf.lock()) self->endMergeTaskIfHeld(own->identifier.load());
        // A merger that is gone ended its task when it went.
    });
    own->identifier.store(identifier);

    auto expected = platform::invalidBackgroundTask;
    // Example: reports A and B both saw the slot empty. A installs task 5. B's exchange then fails
    // with expected == 5, so B ends its own task 6 and task 5 stays held.
    if (identifier != platform::invalidBackgroundTask &&
        !bgTaskIdentifier_.compare_exchange_strong(expected, identifier)) {
        // Another report began one meanwhile: keep that one, never replace it.
        app_->endBackgroundTask(identifier);
        return;
    }
    GlobalLogger::shared().debug([&] { return LogItems{"start new mergerPlace bgTask " + std::to_string(identifier)}; },
                                 kLogSource, placesFunction, __LINE__);
    // Short-circuit: an invalid identifier skips the exchange, is logged, and leaves the slot
    // empty.
    if (identifier == platform::invalidBackgroundTask) return; // refused: none held, the next report tries again
    // Expired before its identifier was known (or while it was being stored):
    // end it now, unless the handler already did.
    if (own->expired.load()) endMergeTaskIfHeld(identifier);
}

void PlaceProximityBackgroundMerger::endMergeTaskIfHeld(platform::BackgroundTaskIdentifier identifier) {
    if (identifier == platform::invalidBackgroundTask) return;
    auto expected = identifier;
    // Only the caller that swaps its identifier out of the slot ends the task. A stale identifier
    // fails the exchange and ends nothing, so no task is ended twice.
    if (bgTaskIdentifier_.compare_exchange_strong(expected, platform::invalidBackgroundTask)) {
        app_->endBackgroundTask(identifier);
    }
}

void PlaceProximityBackgroundMerger::registerInProximityInBackground(
    const AnyInProximityInBackgroundDelegate& delegate) {
    // Copy-on-write: dispatch keeps iterating its old snapshot while a new list is stored. Two
    // overlapping registrations could each copy the same list and one store would lose the other,
    // hence the non-overlap requirement.
    auto consumers = std::make_shared<Consumers>(*proximityBackgroundSet_.load());
    consumers->push_back(delegate);
    proximityBackgroundSet_.store(std::move(consumers));
}

void PlaceProximityBackgroundMerger::unregisterInProximityInBackground(
    const AnyInProximityInBackgroundDelegate& delegate) {
    auto consumers = std::make_shared<Consumers>(*proximityBackgroundSet_.load());
    const auto found = std::find(consumers->begin(), consumers->end(), delegate);
    // When the consumer is absent, nothing is stored; otherwise only the first equal entry is
    // removed.
    if (found == consumers->end()) return;
    consumers->erase(found);
    proximityBackgroundSet_.store(std::move(consumers));
}

void PlaceProximityBackgroundMerger::onResolvingInProgress() {}

void PlaceProximityBackgroundMerger::onResolve(const std::shared_ptr<ResolverInfo>& resolverInfo) {
    // In the foreground even a final answer returns here, so a task begun by a foreground report
    // stays held until the next background answer, the expiry, or destruction.
    if (!isOnBackground_.load() || !resolverInfo) return;
    const auto status = resolverInfo->getStatus();
    GlobalLogger::shared().debug([] { return LogItems{"PlaceProximityBackgroundMerger onResolve"}; }, kLogSource,
                                 "onResolve(resolverInfo:)", __LINE__);
    GlobalLogger::shared().debug(
        [&] { return LogItems{"PlaceProximityBackgroundMerger - Status: " + toString(status)}; }, kLogSource,
        "onResolve(resolverInfo:)", __LINE__);
    if (status == ProviderStatus::success) dispatch(resolverInfo->getContentPlaceList());
    // Example: inProgress keeps the task held; success dispatches and then ends it; any other
    // status ends it without dispatching.
    if (status != ProviderStatus::inProgress) {
        const auto held = bgTaskIdentifier_.load();
        GlobalLogger::shared().debug([&] { return LogItems{"end mergerPlace bgTask " + std::to_string(held)}; },
                                     kLogSource, "onResolve(resolverInfo:)", __LINE__);
        endMergeTaskIfHeld(held);
    }
}

void PlaceProximityBackgroundMerger::dispatch(const std::vector<PlaceContentPtr>& contents) {
    // dispatch is public, so it checks the flag again rather than relying on onResolve.
    if (!isOnBackground_.load()) return;
    const auto consumers = proximityBackgroundSet_.load();
    GlobalLogger::shared().debug(
        [] { return LogItems{"PlaceProximityBackgroundMerger dispatch and isOnBackground == true"}; }, kLogSource,
        "dispatch(contents:)", __LINE__);
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"bgMerger - dispatch " + std::to_string(contents.size()) + " content(s) to " +
                            std::to_string(consumers->size()) + " proximityInBackground(s)"};
        },
        kLogSource, "dispatch(contents:)", __LINE__);
    GlobalLogger::shared().debug([&] { return LogItems{"bgMerger - content: " + LogText::contents(contents)}; },
                                 kLogSource, "dispatch(contents:)", __LINE__);
    // Each consumer is copied out of the const snapshot before it is called.
    for (auto consumer : *consumers) consumer.proximityContentsInBackground(contents);
}

void PlaceProximityBackgroundMerger::onAppInForeground() {
    // Moving to the foreground does not end a held task.
    isOnBackground_.store(false);
}

void PlaceProximityBackgroundMerger::onAppInBackground() {
    isOnBackground_.store(true);
}

} // namespace orvane

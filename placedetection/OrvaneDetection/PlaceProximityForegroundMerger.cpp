/*
 * Forwards foreground place reports to the shared merger and fans out successful resolutions to
 * foreground consumers, but only while the foreground flag is set. The last dispatched contents
 * are kept so that a consumer registering in the foreground is immediately handed the current
 * list. Going to the background clears those contents, so nothing stale is replayed later. The
 * consumer list and the last contents are atomic snapshots replaced whole, so readers never see a
 * half-built list.
 */
#include "OrvaneDetection/PlaceProximityForegroundMerger.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneDetection/LogText.hpp"
#include "OrvaneDetection/WeakResolverDelegate.hpp"

#include <algorithm>

namespace orvane {
namespace {

constexpr const char* kLogSource = "placedetection/OrvaneDetection/PlaceProximityForegroundMerger";

} // namespace

// The object is built in two phases for the same reason as the background merger: resolverDelegate
// needs shared_from_this, which is only usable once a shared owner exists.
std::shared_ptr<PlaceProximityForegroundMerger> PlaceProximityForegroundMerger::create(
    std::shared_ptr<PlaceProximityMerger> merger) {
    auto foregroundMerger =
        std::shared_ptr<PlaceProximityForegroundMerger>(new PlaceProximityForegroundMerger(std::move(merger)));
    foregroundMerger->placeProximityMerger_->registerResolverListener(foregroundMerger->resolverDelegate());
    return foregroundMerger;
}

PlaceProximityForegroundMerger::PlaceProximityForegroundMerger(std::shared_ptr<PlaceProximityMerger> merger)
    : placeProximityMerger_(std::move(merger)),
      proximityForegroundSet_(std::make_shared<const Consumers>()),
      lastContents_(std::make_shared<const Contents>()) {}

AnyResolverDelegate PlaceProximityForegroundMerger::resolverDelegate() {
    return WeakResolverDelegate::wrap(shared_from_this());
}

void PlaceProximityForegroundMerger::placesInProximityInForeground(const AnyDetectionManager& detectionManager,
                                                                   const std::vector<PlacePtr>& places) {
    GlobalLogger::shared().debug([&] { return LogItems{"fgMerger - merge place(s): " + LogText::places(places)}; },
                                 kLogSource, "placesInProximityInForeground(detectionManager:places:)", __LINE__);
    // Unlike the background path, no platform task is begun here.
    placeProximityMerger_->merge(detectionManager, places);
}

void PlaceProximityForegroundMerger::registerInProximityInForeground(
    const AnyInProximityInForegroundDelegate& delegate) {
    auto consumers = std::make_shared<Consumers>(*proximityForegroundSet_.load());
    consumers->push_back(delegate);
    proximityForegroundSet_.store(std::move(consumers));
    // A new consumer in the foreground is sent the last dispatched contents at once. That list is
    // empty at start and after any background period, until the next success arrives.
    if (isOnForeground_.load()) {
        auto consumer = delegate;
        consumer.proximityContentsInForeground(*lastContents_.load());
    }
}

void PlaceProximityForegroundMerger::unregisterInProximityInForeground(
    const AnyInProximityInForegroundDelegate& delegate) {
    auto consumers = std::make_shared<Consumers>(*proximityForegroundSet_.load());
    const auto found = std::find(consumers->begin(), consumers->end(), delegate);
    // When the consumer is absent, nothing is stored; only the first equal entry is removed.
    if (found == consumers->end()) return;
    consumers->erase(found);
    proximityForegroundSet_.store(std::move(consumers));
}

void PlaceProximityForegroundMerger::onResolvingInProgress() {}

void PlaceProximityForegroundMerger::onResolve(const std::shared_ptr<ResolverInfo>& resolverInfo) {
    if (!isOnForeground_.load()) return;
    GlobalLogger::shared().debug([] { return LogItems{"PlaceProximityForegroundMerger onResolve"}; }, kLogSource,
                                 "onResolve(resolverInfo:)", __LINE__);
    // A null answer or any non-success status leaves lastContents_ and the consumers untouched.
    if (!resolverInfo || resolverInfo->getStatus() != ProviderStatus::success) return;
    dispatch(resolverInfo->getContentPlaceList());
    GlobalLogger::shared().debug([&] { return LogItems{"fg merger - Status: " + toString(resolverInfo->getStatus())}; },
                                 kLogSource, "onResolve(resolverInfo:)", __LINE__);
}

void PlaceProximityForegroundMerger::dispatch(const std::vector<PlaceContentPtr>& contents) {
    if (!isOnForeground_.load()) return;
    GlobalLogger::shared().debug(
        [] { return LogItems{"PlaceProximityForegroundMerger dispatch and isOnForeground == true"}; }, kLogSource,
        "dispatch(contents:)", __LINE__);
    GlobalLogger::shared().debug(
        [&] { return LogItems{"fgMerger - merge content(s): " + LogText::contents(contents)}; }, kLogSource,
        "dispatch(contents:)", __LINE__);
    // The contents are stored before the consumers are loaded, so a consumer registered from now
    // on replays this list instead of an older one.
    lastContents_.store(std::make_shared<const Contents>(contents));
    const auto consumers = proximityForegroundSet_.load();
    for (auto consumer : *consumers) consumer.proximityContentsInForeground(contents);
}

void PlaceProximityForegroundMerger::onAppInForeground() {
    isOnForeground_.store(true);
}

void PlaceProximityForegroundMerger::onAppInBackground() {
    // The contents are cleared before the flag drops. A registration after this call in the
    // foreground is not replayed, and the next foreground period starts from an empty list.
    lastContents_.store(std::make_shared<const Contents>());
    isOnForeground_.store(false);
}

} // namespace orvane

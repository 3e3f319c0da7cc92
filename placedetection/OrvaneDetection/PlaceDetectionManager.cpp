/*
 * Builds the place-detection facade and forwards each host call to the merger, the foreground
 * merger or the background merger. The constructor creates the merger first and hands it to both
 * sub-mergers, and each sub-merger registers itself on the merger's resolver. App-state relays go
 * through one list: the background merger, then the foreground merger, then each added detection
 * manager. Adding a detection manager points its reports at the two sub-mergers. Swapping the
 * resolver registers both sub-mergers on the new resolver again.
 */
#include "OrvaneDetection/PlaceDetectionManager.hpp"

#include "OrvaneCommon/AnyPlaceInProximityInBackgroundDelegate.hpp"
#include "OrvaneCommon/AnyPlaceInProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/Platform.hpp"

namespace orvane {
namespace {

constexpr const char* kLogSource = "placedetection/OrvaneDetection/PlaceDetectionManager";

// Gives null when the platform has no services installed. The background merger then logs a
// warning and never begins a background task.
std::shared_ptr<platform::Application> installedApplication() {
    auto services = platform::services();
    return services ? services->application : nullptr;
}

} // namespace

PlaceDetectionManager::PlaceDetectionManager(std::shared_ptr<ContentResolver> contentResolver)
    : PlaceDetectionManager(std::move(contentResolver), installedApplication()) {}

// The members are initialised in their declared order, so placeProximityMerger_ exists before
// either sub-merger is created from it. The background merger comes first in appStateDelegates_,
// so it receives every relay before the foreground merger.
PlaceDetectionManager::PlaceDetectionManager(std::shared_ptr<ContentResolver> contentResolver,
                                             std::shared_ptr<platform::Application> app)
    : placeProximityMerger_(std::make_shared<PlaceProximityMerger>(std::move(contentResolver))),
      placeProximityForegroundMerger_(PlaceProximityForegroundMerger::create(placeProximityMerger_)),
      placeProximityBackgroundMerger_(PlaceProximityBackgroundMerger::create(placeProximityMerger_, std::move(app))),
      appStateDelegates_{placeProximityBackgroundMerger_, placeProximityForegroundMerger_} {}

void PlaceDetectionManager::onAppInForeground() {
    // The relay iterates over a copy. A delegate that adds a detection manager during the relay
    // would push_back into appStateDelegates_, and that could reallocate the vector being walked.
    const auto delegates = appStateDelegates_;
    for (const auto& delegate : delegates) delegate->onAppInForeground();
}

void PlaceDetectionManager::onAppInBackground() {
    const auto delegates = appStateDelegates_;
    for (const auto& delegate : delegates) delegate->onAppInBackground();
}

void PlaceDetectionManager::registerLiveEventListener(std::shared_ptr<LiveEventListener> listener) {
    placeProximityMerger_->registerLiveEventListener(std::move(listener));
}

void PlaceDetectionManager::registerInProximityInForeground(const AnyInProximityInForegroundDelegate& delegate) {
    placeProximityForegroundMerger_->registerInProximityInForeground(delegate);
}

void PlaceDetectionManager::unregisterInProximityInForeground(const AnyInProximityInForegroundDelegate& delegate) {
    placeProximityForegroundMerger_->unregisterInProximityInForeground(delegate);
}

void PlaceDetectionManager::registerInProximityInBackground(const AnyInProximityInBackgroundDelegate& delegate) {
    placeProximityBackgroundMerger_->registerInProximityInBackground(delegate);
}

void PlaceDetectionManager::unregisterInProximityInBackground(const AnyInProximityInBackgroundDelegate& delegate) {
    placeProximityBackgroundMerger_->unregisterInProximityInBackground(delegate);
}

void PlaceDetectionManager::setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) {
    // healthCheckManagerRegisters_ starts empty and nothing here adds to it, so the loop runs zero
    // times.
    for (const auto& registered : healthCheckManagerRegisters_) registered->setProximityHealthCheckManager(manager);
}

void PlaceDetectionManager::addDetectionManager(const AnyDetectionManager& detectionManager) {
    // The parameter is const, so the registrations go through a copy. That registered copy is the
    // one stored and the one wrapped for the app-state relay.
    auto manager = detectionManager;
    manager.registerPlaceInProximityInForeground(
        AnyPlaceInProximityInForegroundDelegate(placeProximityForegroundMerger_));
    manager.registerPlaceInProximityInBackground(
        AnyPlaceInProximityInBackgroundDelegate(placeProximityBackgroundMerger_));
    detectionManagers_.push_back(manager);
    // A manager added later is relayed after the two mergers, and only from the next state change
    // on.
    appStateDelegates_.push_back(std::make_shared<AnyDetectionManager>(manager));
}

void PlaceDetectionManager::updateParameters(std::shared_ptr<PlaceProximityManagerUpdater> parameters) {
    // Null parameters and a parameters object without a resolver both lead to the warning and
    // leave the current resolver in place.
    auto resolver = parameters ? parameters->getResolver() : nullptr;
    if (!resolver) {
        GlobalLogger::shared().warning(
            [] { return LogItems{"PlaceDetectionManager - no resolver in the parameters: the resolver is kept"}; },
            kLogSource, "updateParameters(parameters:)", __LINE__);
        return;
    }
    placeProximityMerger_->updateResolver(std::move(resolver));
    // This re-registration is needed because the delegates registered at construction were on the
    // old resolver. The foreground merger is registered first, the same order as at construction.
    placeProximityMerger_->registerResolverListener(placeProximityForegroundMerger_->resolverDelegate());
    placeProximityMerger_->registerResolverListener(placeProximityBackgroundMerger_->resolverDelegate());
}

void PlaceDetectionManager::registerPlaceInProximity(const AnyPlaceInProximityDelegate& delegate) {
    placeProximityMerger_->registerPlaceInProximity(delegate);
}

} // namespace orvane

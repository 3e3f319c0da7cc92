/*
 * Forwards each DetectionManager call to the wrapped manager through get(). get() prefers the
 * strong pointer and otherwise locks the weak one. Every forwarder does nothing when get() returns
 * null, which happens when a weak wrapper's manager is gone or when the wrapper was built from
 * null.
 */
#include "OrvaneCommon/AnyDetectionManager.hpp"

#include <utility>

namespace orvane {

// weak_ and identity_ are taken from `manager` in the initializers, before the body moves it into
// strong_. Moving it first would leave a null identity and an empty weak pointer.
AnyDetectionManager::AnyDetectionManager(std::shared_ptr<DetectionManager> manager, Hold hold)
    : weak_(manager), hold_(hold), identity_(manager ? dynamic_cast<const void*>(manager.get()) : nullptr) {
    if (hold == Hold::strong) {
        strong_ = std::move(manager);
    }
}

std::shared_ptr<DetectionManager> AnyDetectionManager::get() const {
    // A strong wrapper never locks; a weak wrapper locks on every call, so each forwarded call
    // keeps the manager alive until that call returns.
    return strong_ ? strong_ : weak_.lock();
}

void AnyDetectionManager::registerPlaceInProximityInForeground(
    const AnyPlaceInProximityInForegroundDelegate& delegate) {
    if (auto manager = get()) {
        manager->registerPlaceInProximityInForeground(delegate);
    }
}

void AnyDetectionManager::registerPlaceInProximityInBackground(
    const AnyPlaceInProximityInBackgroundDelegate& delegate) {
    if (auto manager = get()) {
        manager->registerPlaceInProximityInBackground(delegate);
    }
}

void AnyDetectionManager::onAppInForeground() {
    if (auto manager = get()) {
        manager->onAppInForeground();
    }
}

void AnyDetectionManager::onAppInBackground() {
    if (auto manager = get()) {
        manager->onAppInBackground();
    }
}

void AnyDetectionManager::setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) {
    if (auto wrapped = get()) {
        wrapped->setProximityHealthCheckManager(std::move(manager));
    }
}

void AnyDetectionManager::reset() {
    if (auto manager = get()) {
        manager->reset();
    }
}

void AnyDetectionManager::updateParameters(const std::any& parameters) {
    if (auto manager = get()) {
        manager->updateParameters(parameters);
    }
}

} // namespace orvane

/*
 * Keeps the delegates registered for each application state. report() hands the places to one list
 * or the other, chosen by the last foreground or background call, with a weak identity of this
 * manager.
 */
#include "host/ScriptedDetectionManager.hpp"

#include "OrvaneCommon/AnyDetectionManager.hpp"

namespace host {

void ScriptedDetectionManager::registerPlaceInProximityInForeground(
    const orvane::AnyPlaceInProximityInForegroundDelegate& delegate) {
    foreground_.push_back(delegate);
}

void ScriptedDetectionManager::registerPlaceInProximityInBackground(
    const orvane::AnyPlaceInProximityInBackgroundDelegate& delegate) {
    background_.push_back(delegate);
}

// Needs this manager to be owned by a shared_ptr, or shared_from_this throws std::bad_weak_ptr.
void ScriptedDetectionManager::report(const std::vector<orvane::PlacePtr>& places) {
    // Weak: the facade that holds the delegates also holds this manager.
    const orvane::AnyDetectionManager identity(shared_from_this(), orvane::AnyDetectionManager::Hold::weak);
    if (inBackground_) {
        for (auto delegate : background_) delegate.placesInProximityInBackground(identity, places);
    } else {
        for (auto delegate : foreground_) delegate.placesInProximityInForeground(identity, places);
    }
}

} // namespace host

/*
 * Spells each authorisation and accuracy value as its enumerator name, for logs and messages.
 */
#include "platform/LocationService.hpp"

namespace platform {

const char* toString(AuthorizationStatus status) {
    switch (status) {
    case AuthorizationStatus::notDetermined: return "notDetermined";
    case AuthorizationStatus::restricted: return "restricted";
    case AuthorizationStatus::denied: return "denied";
    case AuthorizationStatus::authorizedAlways: return "authorizedAlways";
    case AuthorizationStatus::authorizedWhenInUse: return "authorizedWhenInUse";
    }
    // A value outside the enumerators, reachable only through a cast, answers "unknown".
    return "unknown";
}

const char* toString(AccuracyAuthorization accuracy) {
    switch (accuracy) {
    case AccuracyAuthorization::fullAccuracy: return "fullAccuracy";
    case AccuracyAuthorization::reducedAccuracy: return "reducedAccuracy";
    }
    return "unknown";
}

} // namespace platform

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
    return "unknown";
}

} // namespace platform

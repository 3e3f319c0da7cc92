/*
 * Gives each EventType the name that scenario files use for it. The loader matches an event's
 * "type" text against these names, so changing one changes which files it accepts.
 */
#include "host/Scenario.hpp"

namespace host {

// Each case returns a string literal, so the pointer stays valid for the whole run.
const char* eventTypeName(EventType type) {
    switch (type) {
    case EventType::foreground: return "foreground";
    case EventType::background: return "background";
    case EventType::enterRegion: return "enterRegion";
    case EventType::exitRegion: return "exitRegion";
    case EventType::rangeBeacons: return "rangeBeacons";
    case EventType::motion: return "motion";
    case EventType::providerFailure: return "providerFailure";
    case EventType::places: return "places";
    case EventType::authorization: return "authorization";
    case EventType::expireBackgroundTasks: return "expireBackgroundTasks";
    case EventType::note: return "note";
    case EventType::advance: return "advance";
    case EventType::tapNotification: return "tapNotification";
    case EventType::dismissNotification: return "dismissNotification";
    case EventType::remoteNotification: return "remoteNotification";
    case EventType::notificationSettings: return "notificationSettings";
    case EventType::refuseNotifications: return "refuseNotifications";
    case EventType::finishInAppAction: return "finishInAppAction";
    case EventType::optin: return "optin";
    case EventType::analyticsSettings: return "analyticsSettings";
    case EventType::logRecord: return "logRecord";
    case EventType::uploadFailure: return "uploadFailure";
    }
    // Reached only for a value outside the listed enumerators, such as an integer cast to
    // EventType; "?" matches no name a file can give.
    return "?";
}

} // namespace host

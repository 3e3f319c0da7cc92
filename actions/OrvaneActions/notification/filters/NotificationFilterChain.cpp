/*
 * Writes the trace lines of NotificationFilterChain, whatever its holder type, under one source
 * path. Each writer hands the logger a closure that builds the line's items. Creation refusals,
 * deletion answers, registrations and additions go out at debug level; a settings entry naming a
 * filter missing from the stock goes out as a warning.
 */
#include "OrvaneActions/notification/filters/NotificationFilterChain.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"

namespace orvane {

namespace {

// All five writers share this source, so the lines of every chain instantiation are grouped
// together.
constexpr const char* kLogSource = "actions/OrvaneActions/notification/filters/NotificationFilterChain";

// Deletion questions may carry a null notification, which is written as "nil" instead of being
// dereferenced.
std::string notificationText(const std::shared_ptr<PlaceNotification>& placeNotification) {
    return placeNotification ? placeNotification->description() : "nil";
}

} // namespace

void detail::NotificationFilterChainLog::creationRefused(const std::string& filterName,
                                                         const std::shared_ptr<PlaceNotification>& placeNotification) {
    GlobalLogger::shared().debug(
        [&] {
            // Only refusals reach this writer, because the chain writes nothing for a filter that
            // allows a creation.
            return LogItems{"Can't create notification b/c of : ", filterName,
                            ", for the following place: ", notificationText(placeNotification)};
        },
        kLogSource, "createNewNotification(placeNotification:)", __LINE__);
}

// Called for every filter the walk asks, so allowed deletions are traced too. The line shows the
// allowed or refused wording that matches `allowed`.
void detail::NotificationFilterChainLog::deletion(bool allowed, const std::function<std::string()>& filterName,
                                                  const std::shared_ptr<PlaceNotification>& placeNotification) {
    GlobalLogger::shared().debug(
        [&] {
            // The name is fetched here, inside the closure, by calling the function the chain
            // passed in.
            return LogItems{allowed ? "Can delete notification b/c of : " : "Can't delete notification b/c of : ",
                            filterName(), ", for the following place: ", notificationText(placeNotification)};
        },
        kLogSource, "deleteCurrentNotification(placeNotification:)", __LINE__);
}

void detail::NotificationFilterChainLog::registered(const std::string& filterName) {
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"registerNotificationFilter: ", filterName};
        },
        kLogSource, "registerNotificationFilter(_:)", __LINE__);
}

void detail::NotificationFilterChainLog::added(const std::string& filterName) {
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"addNotificationFilter: ", filterName};
        },
        kLogSource, "addNotificationFilter(_:)", __LINE__);
}

void detail::NotificationFilterChainLog::unknownFilter(const std::string& filterName) {
    // A warning rather than debug: the settings named a filter missing from the chain's stock. The
    // label names updateParameters as the operation that met it.
    GlobalLogger::shared().warning(
        [&] {
            return LogItems{"can't add filter named: ", filterName};
        },
        kLogSource, "updateParameters(parameters:)", __LINE__);
}

} // namespace orvane

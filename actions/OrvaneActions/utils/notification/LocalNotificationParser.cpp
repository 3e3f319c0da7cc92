/*
 * Turns a tapped notification's user info into the kit's place content and hands it on.
 * didReceivePlaceNotification narrows the user info to a JSON string under
 * KEY_PLACE_NOTIFICATION_JSON, decodes it through placeJsonManager_, opens the deep link, and
 * passes a PlaceNotification to the registered receivers. The receiver list is the only mutable
 * state; it is shared with register calls under mutex_ and read as a copy. Each early exit writes
 * a single log line and leaves the receivers untold.
 */
#include "OrvaneActions/utils/notification/LocalNotificationParser.hpp"

#include "OrvaneActions/model/PlaceNotification.hpp"
#include "OrvaneActions/notification/NotificationManager.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/Application.hpp"
#include "platform/Platform.hpp"
#include "platform/Url.hpp"

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/utils/notification/LocalNotificationParser";
constexpr const char* kFunction = "didReceivePlaceNotification(_:)";

// Opens the link when it makes a URL the application can open; silently
// nothing otherwise.
void openDeepLink(const std::string& link) {
    // The absolute-URI check comes first, so a relative or empty link never reaches the
    // application; canOpenURL then filters out schemes nothing can handle.
    if (!platform::isAbsoluteUri(link)) return;
    const auto services = platform::installedServices();
    // With no platform installed, or no application service, the link is dropped without a log
    // line.
    if (!services || !services->application) return;
    if (services->application->canOpenURL(link)) services->application->openURL(link);
}

} // namespace

LocalNotificationParser::LocalNotificationParser(std::shared_ptr<PlaceJsonManager> placeJsonManager)
    : placeJsonManager_(std::move(placeJsonManager)) {}

// Returns a copy so callers can iterate without the lock; a receiver registered after the copy is
// not seen by that iteration.
std::vector<std::shared_ptr<ReceiveNotificatonContentDelegate>> LocalNotificationParser::getReceiveDelegates() const {
    std::lock_guard lock(mutex_);
    return receiveDelegates_;
}

void LocalNotificationParser::registerReceiveNotificatonContentDelegate(
    std::shared_ptr<ReceiveNotificatonContentDelegate> delegate) {
    // Null receivers are refused here, so the dispatch loop calls each entry without a check.
    if (!delegate) return;
    std::lock_guard lock(mutex_);
    receiveDelegates_.push_back(std::move(delegate));
}

void LocalNotificationParser::didReceivePlaceNotification(const std::optional<nlohmann::json>& userInfo) {
    // An absent optional and a JSON null both mean there is no user info.
    if (!userInfo || userInfo->is_null()) {
        GlobalLogger::shared().debug(
            [] { return LogItems{"No user info -> it's not a place notification maybe a push notification"}; },
            kLogSource, kFunction, __LINE__);
        return;
    }
    const nlohmann::json* text = nullptr;
    // Only an object with a string under the key qualifies; for example, a number under the key,
    // or an array as user info, leaves text null.
    if (userInfo->is_object()) {
        const auto found = userInfo->find(NotificationManager::KEY_PLACE_NOTIFICATION_JSON);
        if (found != userInfo->end() && found->is_string()) text = &*found;
    }
    if (!text) {
        GlobalLogger::shared().debug(
            [] { return LogItems{"No json place content -> it's not a place notification maybe a push notification"}; },
            kLogSource, kFunction, __LINE__);
        return;
    }
    // A missing manager gives null content, which is logged the same way as a decode failure.
    const auto content = placeJsonManager_ ? placeJsonManager_->jsonToPlaceInformation(text->get<std::string>())
                                           : nullptr;
    if (!content) {
        GlobalLogger::shared().error([] { return LogItems{"impossible to decode place notification"}; }, kLogSource,
                                     kFunction, __LINE__);
        return;
    }
    // The link is opened before the type check, so content that is not a PlaceNotification still
    // opens its link.
    openDeepLink(content->getDeepLink());
    const auto placeNotification = std::dynamic_pointer_cast<PlaceNotification>(content);
    if (!placeNotification) return;
    GlobalLogger::shared().debug([] { return LogItems{"receive place notification"}; }, kLogSource, kFunction,
                                 __LINE__);
    // Iterates a snapshot with the lock released, so a receiver may register another without
    // deadlocking on the non-recursive mutex.
    for (const auto& delegate : getReceiveDelegates()) delegate->didReceivePlaceNotification(placeNotification);
}

} // namespace orvane

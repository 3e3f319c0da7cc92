/*
 * Builds redirect records from either an in-app action or a notification, each as an app-mobile
 * envelope around a VayloLogDataRedirect with the given type and origin.
 */
#include "VayloAnalytics/model/log/VayloLogRedirect.hpp"

#include "VayloAnalytics/model/log/VayloLogDataRedirect.hpp"

#include <utility>

namespace vaylo {

// The optional origin is moved into the payload; an empty optional is passed on as it is.
VayloLogRedirect::VayloLogRedirect(const std::shared_ptr<orvane::PlaceInAppAction>& placeInAppAction,
                                   PlaceRedirectType redirectType, std::optional<std::string> from)
    : VayloLog(LogType::appMobile,
               std::make_shared<VayloLogDataRedirect>(placeInAppAction, redirectType, std::move(from))) {}

VayloLogRedirect::VayloLogRedirect(const std::shared_ptr<orvane::PlaceNotification>& placeNotification,
                                   PlaceRedirectType redirectType, std::optional<std::string> from)
    : VayloLog(LogType::appMobile,
               std::make_shared<VayloLogDataRedirect>(placeNotification, redirectType, std::move(from))) {}

} // namespace vaylo

/*
 * Builds a notification-filter record whose payload comes from
 * VayloLogDataNotificationFilter::create, with the kind, strategy name and creation flag as given.
 */
#include "VayloAnalytics/model/log/VayloLogNotificationFilter.hpp"

#include "VayloAnalytics/model/log/VayloLogDataNotificationFilter.hpp"

#include <utility>

namespace vaylo {

// Whatever create answers is handed straight to the envelope as its data.
VayloLogNotificationFilter::VayloLogNotificationFilter(
    LogSubType subType, std::string strategyName, bool whenCreating,
    const std::shared_ptr<orvane::PlaceInformation>& placeInformation)
    : VayloLog(LogType::appMobile, VayloLogDataNotificationFilter::create(subType, std::move(strategyName),
                                                                          whenCreating, placeInformation)) {}

} // namespace vaylo

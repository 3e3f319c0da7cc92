/*
 * Extends VayloPlaceNotification with the push message's id and passes values, details, delay and
 * campaign on unchanged. duplicate copies the whole push notification, so the push id and the
 * delivered date survive the copy.
 */
#include "VayloConnection/VayloPushNotification.hpp"

#include <utility>

namespace vaylo {

VayloPushNotification::VayloPushNotification(std::string pushId, Values values,
                                             std::shared_ptr<const ContentDetails> contentDetails, int delay,
                                             std::shared_ptr<orvane::Campaign> campaign)
    : VayloPlaceNotification(std::move(values), std::move(contentDetails), delay, std::move(campaign)),
      pushId_(std::move(pushId)) {}

std::shared_ptr<orvane::PlaceContent> VayloPushNotification::duplicate() const {
    return std::make_shared<VayloPushNotification>(*this);
}

} // namespace vaylo

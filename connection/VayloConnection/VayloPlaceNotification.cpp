/*
 * Adds a delay and an optional campaign to VayloPlaceInformation. duplicate copies through the
 * defaulted copy constructor, which shares the campaign pointer and keeps the delivered date.
 */
#include "VayloConnection/VayloPlaceNotification.hpp"

#include <utility>

namespace vaylo {

VayloPlaceNotification::VayloPlaceNotification(Values values, std::shared_ptr<const ContentDetails> contentDetails,
                                               int delay, std::shared_ptr<orvane::Campaign> campaign)
    : VayloPlaceInformation(std::move(values), std::move(contentDetails)),
      delay_(delay),
      campaign_(std::move(campaign)) {}

std::shared_ptr<orvane::PlaceContent> VayloPlaceNotification::duplicate() const {
    return std::make_shared<VayloPlaceNotification>(*this);
}

} // namespace vaylo

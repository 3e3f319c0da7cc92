/*
 * Builds an in-app action on VayloPlaceInformation's values and details and adds the conditions.
 * duplicate copies through the defaulted copy constructor, so the copy keeps the delivered date.
 */
#include "VayloConnection/VayloPlaceInAppAction.hpp"

#include <utility>

namespace vaylo {

VayloPlaceInAppAction::VayloPlaceInAppAction(Values values, std::shared_ptr<const ContentDetails> contentDetails,
                                             Conditions conditions)
    : VayloPlaceInformation(std::move(values), std::move(contentDetails)), conditions_(std::move(conditions)) {}

std::shared_ptr<orvane::PlaceContent> VayloPlaceInAppAction::duplicate() const {
    return std::make_shared<VayloPlaceInAppAction>(*this);
}

} // namespace vaylo

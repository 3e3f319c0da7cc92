/*
 * Stores a content's values and details at construction and guards the one changing field, the
 * delivered date, with mutex_. The copy constructor reads the other's date through its locked
 * getter, so a copy made while another thread sets the date sees a whole value. duplicate returns
 * such a copy as a new shared object.
 */
#include "VayloConnection/VayloPlaceInformation.hpp"

#include <utility>

namespace vaylo {

VayloPlaceInformation::VayloPlaceInformation(Values values, std::shared_ptr<const ContentDetails> contentDetails)
    : values_(std::move(values)), contentDetails_(std::move(contentDetails)) {}

VayloPlaceInformation::VayloPlaceInformation(const VayloPlaceInformation& other)
    : orvane::PlaceContent(other),
      orvane::PlaceInformation(other),
      values_(other.values_),
      contentDetails_(other.contentDetails_),
      deliveredDate_(other.getDeliveredDate()) {}

std::shared_ptr<orvane::PlaceContent> VayloPlaceInformation::duplicate() const {
    return std::make_shared<VayloPlaceInformation>(*this);
}

std::string VayloPlaceInformation::description() const {
    // For uniqId a1 and title Café this gives: a1 "Café". The title's own quotes are not escaped.
    return values_.uniqId + " \"" + values_.title + "\"";
}

std::optional<double> VayloPlaceInformation::getDeliveredDate() const {
    std::lock_guard lock(mutex_);
    return deliveredDate_;
}

void VayloPlaceInformation::setDeliveredDate(std::optional<double> date) {
    std::lock_guard lock(mutex_);
    deliveredDate_ = date;
}

} // namespace vaylo

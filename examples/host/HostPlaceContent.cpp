/*
 * Builds a host content from a catalogue entry, working out its campaign on the world's calendar
 * and its description once. The delivered date is kept under a mutex because the kit may set it
 * from any thread.
 */
#include "host/HostPlaceContent.hpp"

#include "host/HostCampaign.hpp"

namespace host {

HostPlaceContent::HostPlaceContent(CatalogueContent content, std::string placeId, double epochSeconds,
                                   std::shared_ptr<const PlaceProximities> proximities)
    : content_(std::move(content)),
      placeId_(std::move(placeId)),
      epochSeconds_(epochSeconds),
      proximities_(std::move(proximities)),
      campaign_(content_.campaign ? std::make_shared<HostCampaign>(*content_.campaign, epochSeconds) : nullptr),
      description_(content_.id + " \"" + content_.title + "\"") {}

std::shared_ptr<orvane::PlaceContent> HostPlaceContent::duplicate() const {
    // The copy is rebuilt from the same entry, epoch and shared proximities, so its campaign is a
    // fresh object. The date is read under this object's lock and written under the copy's.
    auto copy = std::make_shared<HostPlaceContent>(content_, placeId_, epochSeconds_, proximities_);
    copy->setDeliveredDate(getDeliveredDate());
    return copy;
}

std::string HostPlaceContent::description() const {
    return description_;
}

std::optional<double> HostPlaceContent::getDeliveredDate() const {
    std::lock_guard lock(mutex_);
    return deliveredDate_;
}

void HostPlaceContent::setDeliveredDate(std::optional<double> date) {
    std::lock_guard lock(mutex_);
    deliveredDate_ = date;
}

} // namespace host

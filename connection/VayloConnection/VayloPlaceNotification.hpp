#pragma once

#include "OrvaneActions/model/PlaceNotification.hpp"
#include "VayloConnection/VayloPlaceInformation.hpp"

#include <memory>

namespace vaylo {

// A content of the model that is notified locally: a place content with a
// delay and, possibly, a campaign. Immutable but for the delivered date.
class VayloPlaceNotification : public VayloPlaceInformation, public virtual orvane::PlaceNotification {
public:
    // `campaign`: null when the notification belongs to none.
    VayloPlaceNotification(Values values, std::shared_ptr<const ContentDetails> contentDetails, int delay = 0,
                           std::shared_ptr<orvane::Campaign> campaign = nullptr);
    VayloPlaceNotification(const VayloPlaceNotification& other) = default;

    std::shared_ptr<orvane::PlaceContent> duplicate() const override;

    int getDelay() const override { return delay_; }
    std::shared_ptr<orvane::Campaign> getCampaign() const override { return campaign_; }

private:
    const int delay_;
    const std::shared_ptr<orvane::Campaign> campaign_;
};

} // namespace vaylo

#pragma once

#include "OrvaneActions/model/PushNotification.hpp"
#include "VayloConnection/VayloPlaceNotification.hpp"

#include <memory>
#include <string>

namespace vaylo {

// A content of the model made from a received push message: a place
// notification with the message's identifier. Immutable but for the
// delivered date.
class VayloPushNotification final : public VayloPlaceNotification, public virtual orvane::PushNotification {
public:
    VayloPushNotification(std::string pushId, Values values, std::shared_ptr<const ContentDetails> contentDetails,
                          int delay = 0, std::shared_ptr<orvane::Campaign> campaign = nullptr);
    VayloPushNotification(const VayloPushNotification& other) = default;

    std::shared_ptr<orvane::PlaceContent> duplicate() const override;

    std::string getPushId() const override { return pushId_; }

private:
    const std::string pushId_;
};

} // namespace vaylo

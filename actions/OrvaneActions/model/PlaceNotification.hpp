#pragma once

#include "OrvaneActions/model/Campaign.hpp"
#include "OrvaneActions/model/PlaceInformation.hpp"

#include <memory>

namespace orvane {

// The content of a local notification (implemented by the host's content model).
class PlaceNotification : public virtual PlaceInformation {
public:
    virtual int getDelay() const = 0;
    // The campaign the notification belongs to; null when it has none.
    virtual std::shared_ptr<Campaign> getCampaign() const = 0;
};

} // namespace orvane

#pragma once

#include "OrvaneActions/model/PlaceNotification.hpp"

#include <memory>

namespace orvane {

// Told of every place notification the user tapped.
class ReceiveNotificatonContentDelegate {
public:
    virtual ~ReceiveNotificatonContentDelegate() = default;
    virtual void didReceivePlaceNotification(const std::shared_ptr<PlaceNotification>& placeNotification) = 0;
};

} // namespace orvane

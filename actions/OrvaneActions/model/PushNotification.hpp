#pragma once

#include "OrvaneActions/model/PlaceNotification.hpp"

#include <string>

namespace orvane {

// The content of a received push message (implemented by the host's content
// model, which also builds it from the message's payload: the kit never
// does). The analytics side tells push notifications apart by this class.
class PushNotification : public virtual PlaceNotification {
public:
    // The identifier of the push message.
    virtual std::string getPushId() const = 0;
};

} // namespace orvane

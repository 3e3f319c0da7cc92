#pragma once

#include "OrvaneCommon/AppStateDelegate.hpp"
#include "OrvaneCommon/PlaceInProximityDetectorInBackgroundDelegate.hpp"
#include "OrvaneCommon/PlaceInProximityDetectorInForegroundDelegate.hpp"
#include "OrvaneCommon/ProximityHealthCheckManager.hpp"
#include "OrvaneCommon/ResetDelegate.hpp"

#include <any>

namespace orvane {

// A source of places in proximity (the beacon detection manager, or any
// detector of the host) that a place detection facade can take in: it reports
// its foreground and background places to the delegates registered with it,
// follows the application state, reports to a health-check manager, takes
// settings and can forget its state. Adopters say on which threads they may be
// called. Held through AnyDetectionManager.
class DetectionManager : public virtual PlaceInProximityDetectorInForegroundDelegate,
                         public virtual PlaceInProximityDetectorInBackgroundDelegate,
                         public virtual AppStateDelegate,
                         public virtual ProximityHealthCheckManagerRegister,
                         public virtual ResetDelegate {
public:
    // Takes new settings of the adopter's own parameter class, which the caller
    // passes as a std::shared_ptr to that exact class inside the std::any
    // (std::any(std::make_shared<P>(...))). The adopter tests the value with
    // std::any_cast<std::shared_ptr<P>> and ignores any other value, an empty
    // std::any or a null pointer included, without a message.
    virtual void updateParameters(const std::any& parameters) = 0;
};

} // namespace orvane

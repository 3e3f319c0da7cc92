#pragma once

#include "OrvaneCommon/PlaceContent.hpp"

#include <vector>

namespace orvane {

// A consumer of the contents resolved for the places in proximity while the
// application is in the foreground.
class InProximityInForegroundDelegate {
public:
    virtual ~InProximityInForegroundDelegate() = default;
    // Called with the whole list of current contents, possibly empty, on the
    // thread on which the resolution answered.
    virtual void proximityContentsInForeground(const std::vector<PlaceContentPtr>& contents) = 0;
};

} // namespace orvane

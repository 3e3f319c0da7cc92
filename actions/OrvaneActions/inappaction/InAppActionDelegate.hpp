#pragma once

#include "OrvaneActions/inappaction/InAppActionStatusManagerDelegate.hpp"
#include "OrvaneActions/model/PlaceInAppAction.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace orvane {

// The host's in-app action listener.
class InAppActionDelegate {
public:
    virtual ~InAppActionDelegate() = default;
    // True: the host shows `inAppAction` and it becomes the current one;
    // false: refused, the next candidate is offered.
    virtual bool createInAppAction(const std::shared_ptr<PlaceInAppAction>& inAppAction,
                                   const std::shared_ptr<InAppActionStatusManagerDelegate>& statusManager) = 0;
    // True: the host took the current in-app action down; false: it stays
    // current. `inAppActionRemoveStatus` is an InAppActionRemoveStatus raw value.
    virtual bool removeInAppAction(const std::shared_ptr<PlaceInAppAction>& inAppAction,
                                   std::int64_t inAppActionRemoveStatus) = 0;
    // A short text for logs; by default "InAppActionDelegate" and the
    // listener's address.
    virtual std::string description() const;
};

} // namespace orvane

#pragma once

#include "OrvaneActions/model/PlaceInformation.hpp"

#include <cstdint>
#include <string>

namespace orvane {

// A place content shown as an in-app action while the application is in the
// foreground (implemented by the host's content model). A host's content
// class may adopt it beside PlaceNotification: both refine PlaceInformation
// virtually. Two in-app actions are the same when their uniq ids are equal.
class PlaceInAppAction : public virtual PlaceInformation {
public:
    // The key of the conditions strategy that applies when no custom one
    // does: "=", ">=", "<=", "none" or a key the host registered; empty
    // stands for "none".
    virtual std::string getDefaultConditions() const = 0;
    // The key of a host-registered strategy, tried first when
    // hasCustomConditions() is true.
    virtual std::string getCustomConditions() const = 0;
    virtual bool hasCustomConditions() const = 0;
    // The action the host performs for this content (the kit reads it not).
    virtual std::string getAction() const = 0;
    // The desired proximity class: 0 unknown, 1 immediate, 2 near, 3 far.
    virtual std::int64_t getActionProximity() const = 0;
};

} // namespace orvane

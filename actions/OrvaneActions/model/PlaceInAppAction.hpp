#pragma once

#include "OrvaneActions/model/PlaceInformation.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orvane {

// A place content shown as an in-app action while the application is in the
// foreground (implemented by the host's content model). A host's content
// class may adopt it beside PlaceNotification: both refine PlaceInformation
// virtually. The in-app side keys its per-place state by the content object:
// two in-app actions are the same when isSameInAppAction() says so (by
// default: the same object), so a host whose content objects are rebuilt
// between resolutions defines its own equality and hash.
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

    // The content's own equality and hash, by default the object's identity.
    // A host that overrides one overrides both: equal contents hash equal.
    virtual bool isSameInAppAction(const PlaceInAppAction& other) const { return this == &other; }
    virtual std::size_t inAppActionHash() const { return std::hash<const void*>{}(this); }
};

// Hash and equality of in-app action pointers by the contents' own hooks
// (null pointers equal each other only).
struct PlaceInAppActionHash {
    std::size_t operator()(const std::shared_ptr<PlaceInAppAction>& action) const {
        return action ? action->inAppActionHash() : 0;
    }
};
struct PlaceInAppActionEqual {
    bool operator()(const std::shared_ptr<PlaceInAppAction>& left,
                    const std::shared_ptr<PlaceInAppAction>& right) const {
        if (!left || !right) return left == right;
        return left.get() == right.get() || left->isSameInAppAction(*right);
    }
};

} // namespace orvane

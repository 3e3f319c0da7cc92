#pragma once

namespace orvane {

// Something known about the device (its motion, for instance). A marker:
// it has no requirements beyond being a polymorphic object.
class Context {
public:
    virtual ~Context() = default;
};

} // namespace orvane

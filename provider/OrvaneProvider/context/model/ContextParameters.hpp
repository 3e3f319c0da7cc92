/*
 * Carries the global context provider's settings: one shared MotionParameters object that the host
 * builds and may later replace as a whole.
 */
#pragma once

#include "OrvaneProvider/context/model/motion/MotionParameters.hpp"

#include <memory>

namespace orvane {

// Settings of the global context provider. Built by the host.
class ContextParameters {
public:
    explicit ContextParameters(std::shared_ptr<MotionParameters> motionParameters)
        : motionParameters_(std::move(motionParameters)) {}
    virtual ~ContextParameters() = default;

    const std::shared_ptr<MotionParameters>& getMotionParameters() const { return motionParameters_; }
    // Replacing the pointer does not touch the old MotionParameters, which stays alive for any
    // other holder of it.
    void setMotionParameters(std::shared_ptr<MotionParameters> value) { motionParameters_ = std::move(value); }

private:
    std::shared_ptr<MotionParameters> motionParameters_;
};

} // namespace orvane

#pragma once

#include "OrvaneProvider/context/model/BaseParameters.hpp"

namespace orvane {

// Settings of the motion context provider: whether live activity updates may
// be started.
class MotionParameters : public BaseParameters {
public:
    explicit MotionParameters(bool isEnabled) : BaseParameters(isEnabled) {}
};

} // namespace orvane

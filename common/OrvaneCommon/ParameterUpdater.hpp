#pragma once

#include <memory>

namespace orvane {

// A component that takes settings of type P.
template <typename P>
class ParameterUpdater {
public:
    using Parameters = P;
    virtual ~ParameterUpdater() = default;
    virtual void updateParameters(std::shared_ptr<P> parameters) = 0;
};

} // namespace orvane

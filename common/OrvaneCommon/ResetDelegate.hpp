#pragma once

namespace orvane {

// A component that can forget its state.
class ResetDelegate {
public:
    virtual ~ResetDelegate() = default;
    virtual void reset() = 0;
};

} // namespace orvane

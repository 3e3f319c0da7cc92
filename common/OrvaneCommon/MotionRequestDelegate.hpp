#pragma once

namespace orvane {

// Asked by the motion activity manager to (re)start motion updates.
class MotionRequestDelegate {
public:
    virtual ~MotionRequestDelegate() = default;
    virtual void onMotionRequest() = 0;
};

} // namespace orvane

#pragma once

namespace orvane {

// Handed to the host's listener with each in-app action it is offered; the
// host calls actionIsDone() once the user has finished with that action.
class InAppActionStatusManagerDelegate {
public:
    virtual ~InAppActionStatusManagerDelegate() = default;
    virtual void actionIsDone() = 0;
};

} // namespace orvane

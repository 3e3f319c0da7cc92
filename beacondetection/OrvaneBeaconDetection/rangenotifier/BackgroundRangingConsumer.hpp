#pragma once

namespace orvane {

// Told by the ranging manager each time it begins a background ranging
// period, before ranging starts.
class BackgroundRangingConsumer {
public:
    virtual ~BackgroundRangingConsumer() = default;
    // Called on DispatchQueueUtils::userInitiated().
    virtual void beforeStartingBackgroundRanging() = 0;
};

} // namespace orvane

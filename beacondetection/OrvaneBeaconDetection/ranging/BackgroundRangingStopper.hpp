#pragma once

namespace orvane {

// Ends the open background ranging period: ranging stops and the period's
// background task ends.
class BackgroundRangingStopper {
public:
    virtual ~BackgroundRangingStopper() = default;
    // Runs synchronously on DispatchQueueUtils::userInitiated() (inline when
    // the caller already runs on it). REQUIRES: the caller does not run in a
    // block that a userInitiated block waits for.
    virtual void stopRangingInBackground() = 0;
};

} // namespace orvane

#pragma once

#include <optional>

namespace orvane {

// Settings of the ranging manager. Immutable.
class RangingManagerBgFgParameters {
public:
    // An absent value is read from the bundle property list under the key of
    // the field's name ("scanInForeground", "scanInBackground"), else true.
    RangingManagerBgFgParameters(std::optional<bool> scanInForeground, std::optional<bool> scanInBackground);

    // Range the UUID regions while in foreground.
    bool scanInForeground() const { return scanInForeground_; }
    // Range the UUID regions in background after region events.
    bool scanInBackground() const { return scanInBackground_; }
    bool isScanInForegroundEnabled() const { return scanInForeground_; }
    bool isScanInBackgroundEnabled() const { return scanInBackground_; }

private:
    bool scanInForeground_;
    bool scanInBackground_;
};

} // namespace orvane

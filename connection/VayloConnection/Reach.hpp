#pragma once

namespace vaylo {

// The kind of path the network would take.
enum class ReachStatus {
    cellular = 0,
    wifi = 1,
    notReachable = 2,
    unknown = 3,
};

// Asks the installed device which path the network takes now.
class Reach {
public:
    // unknown with no device. Thread-safe.
    ReachStatus currentStatus() const;
};

} // namespace vaylo

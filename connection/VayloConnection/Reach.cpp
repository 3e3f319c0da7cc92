/*
 * Maps the network path that Reachability last noticed onto ReachStatus, case by case.
 */
#include "VayloConnection/Reach.hpp"

#include "VayloConnection/Reachability.hpp"

namespace vaylo {

ReachStatus Reach::currentStatus() const {
    switch (Reachability::networkPath()) {
    case platform::NetworkPath::wifi: return ReachStatus::wifi;
    case platform::NetworkPath::cellular: return ReachStatus::cellular;
    case platform::NetworkPath::notReachable: return ReachStatus::notReachable;
    case platform::NetworkPath::unknown: break;
    }
    // Reached for the unknown path and for any value outside the four cases the switch names.
    return ReachStatus::unknown;
}

} // namespace vaylo

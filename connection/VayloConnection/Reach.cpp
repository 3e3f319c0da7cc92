#include "VayloConnection/Reach.hpp"

#include "platform/Device.hpp"
#include "platform/Platform.hpp"

namespace vaylo {

ReachStatus Reach::currentStatus() const {
    const auto services = platform::installedServices();
    if (!services || !services->device) return ReachStatus::unknown;
    switch (services->device->networkPath()) {
    case platform::NetworkPath::wifi: return ReachStatus::wifi;
    case platform::NetworkPath::cellular: return ReachStatus::cellular;
    case platform::NetworkPath::notReachable: return ReachStatus::notReachable;
    case platform::NetworkPath::unknown: break;
    }
    return ReachStatus::unknown;
}

} // namespace vaylo

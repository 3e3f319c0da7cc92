#include "VayloConnection/Reachability.hpp"

#include "platform/Device.hpp"
#include "platform/Platform.hpp"

namespace vaylo {

bool Reachability::isConnectedToNetwork() {
    const auto services = platform::installedServices();
    return services && services->device && services->device->isConnectedToNetwork();
}

} // namespace vaylo

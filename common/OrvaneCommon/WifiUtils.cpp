/*
 * Answers whether Wi-Fi is on by asking the given device, or else the installed platform's device
 * at each call; false when neither exists.
 */
#include "OrvaneCommon/WifiUtils.hpp"

#include "platform/Platform.hpp"

#include <utility>

namespace orvane {

WifiUtils::WifiUtils(std::shared_ptr<platform::Device> device) : device_(std::move(device)) {}

bool WifiUtils::isWifiEnabled() const {
    if (device_) return device_->isWifiEnabled();
    const auto services = platform::installedServices();
    return services && services->device && services->device->isWifiEnabled();
}

} // namespace orvane

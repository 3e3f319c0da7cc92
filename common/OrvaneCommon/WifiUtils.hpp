#pragma once

#include "platform/Device.hpp"

#include <memory>

namespace orvane {

// The device's Wi-Fi switch as the records see it.
class WifiUtils {
public:
    // Over the installed platform's device, asked at each call (a platform
    // installed later is followed).
    WifiUtils() = default;
    // Over `device` (null: as the default constructor).
    explicit WifiUtils(std::shared_ptr<platform::Device> device);

    // Whether the Wi-Fi switch is on, asked of the device now; false with no
    // device. Thread-safe.
    bool isWifiEnabled() const;

private:
    const std::shared_ptr<platform::Device> device_;
};

} // namespace orvane

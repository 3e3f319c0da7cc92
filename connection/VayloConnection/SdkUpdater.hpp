#pragma once

#include "VayloConnection/SdkSettingsData.hpp"

namespace vaylo {

// Receives the kit's settings (VayloInitializer::updateSdkSettings); each
// updater decodes the member it owns.
class SdkUpdater {
public:
    virtual ~SdkUpdater() = default;
    // Called on the host's thread; must not throw.
    virtual void updateParameters(const SdkSettingsData& parameters) = 0;
};

} // namespace vaylo

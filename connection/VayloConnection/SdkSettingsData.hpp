#pragma once

#include <cstdint>
#include <vector>

namespace vaylo {

// The kit's settings as the host received them: JSON bytes, not yet decoded.
struct SdkSettingsData {
    std::vector<std::uint8_t> data;
};

} // namespace vaylo

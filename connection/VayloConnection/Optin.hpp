#pragma once

namespace vaylo {

// The user's consents that records may need.
enum class Optin {
    userData = 0,
    deviceStatus = 1,
};

} // namespace vaylo

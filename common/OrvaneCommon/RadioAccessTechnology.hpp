#pragma once

#include "OrvaneCommon/ConnectivityType.hpp"

#include <optional>
#include <string_view>

namespace orvane {

// The radio access technologies of a mobile data link, by the names the
// platform's telephony service gives them (the raw values below). Which
// ConnectivityType each maps to is ours.
enum class RadioAccessTechnology {
    gprs,         // "CTRadioAccessTechnologyGPRS"
    edge,         // "CTRadioAccessTechnologyEdge"
    cdma1x,       // "CTRadioAccessTechnologyCDMA1x"
    eHRPD,        // "CTRadioAccessTechnologyeHRPD"
    hsdpa,        // "CTRadioAccessTechnologyHSDPA"
    hsupa,        // "CTRadioAccessTechnologyHSUPA"
    cdmaEVDORev0, // "CTRadioAccessTechnologyCDMAEVDORev0"
    cdmaEVDORevA, // "CTRadioAccessTechnologyCDMAEVDORevA"
    cdmaEVDORevB, // "CTRadioAccessTechnologyCDMAEVDORevB"
    wcdma,        // "CTRadioAccessTechnologyWCDMA"
    lte,          // "CTRadioAccessTechnologyLTE"
};

// The platform's name of `technology`.
std::string_view rawValue(RadioAccessTechnology technology);

// The technology named exactly `name` (case-sensitive); none for any other
// name, newer technologies included.
std::optional<RadioAccessTechnology> radioAccessTechnologyFromRawValue(std::string_view name);

// GPRS, EDGE and CDMA 1x are 2G; LTE is 4G; the others are 3G.
ConnectivityType connectivityType(RadioAccessTechnology technology);

} // namespace orvane

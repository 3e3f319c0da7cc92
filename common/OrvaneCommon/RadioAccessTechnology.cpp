/*
 * Translates between RadioAccessTechnology values and the platform's telephony names through one
 * lookup table, and sorts each technology into a 2G, 3G or 4G ConnectivityType. A name is found by
 * indexing the table with the enumerator; a technology is found from a name by scanning the table.
 */
#include "OrvaneCommon/RadioAccessTechnology.hpp"

#include <array>
#include <utility>

namespace orvane {
namespace {

// Entries sit in the enum's declaration order, so an enumerator's integer value is its index. A
// new technology must be added in the same position here and in the enum, and the size 11 raised.
constexpr std::array<std::pair<RadioAccessTechnology, std::string_view>, 11> kNames{{
    {RadioAccessTechnology::gprs, "CTRadioAccessTechnologyGPRS"},
    {RadioAccessTechnology::edge, "CTRadioAccessTechnologyEdge"},
    {RadioAccessTechnology::cdma1x, "CTRadioAccessTechnologyCDMA1x"},
    {RadioAccessTechnology::eHRPD, "CTRadioAccessTechnologyeHRPD"},
    {RadioAccessTechnology::hsdpa, "CTRadioAccessTechnologyHSDPA"},
    {RadioAccessTechnology::hsupa, "CTRadioAccessTechnologyHSUPA"},
    {RadioAccessTechnology::cdmaEVDORev0, "CTRadioAccessTechnologyCDMAEVDORev0"},
    {RadioAccessTechnology::cdmaEVDORevA, "CTRadioAccessTechnologyCDMAEVDORevA"},
    {RadioAccessTechnology::cdmaEVDORevB, "CTRadioAccessTechnologyCDMAEVDORevB"},
    {RadioAccessTechnology::wcdma, "CTRadioAccessTechnologyWCDMA"},
    {RadioAccessTechnology::lte, "CTRadioAccessTechnologyLTE"},
}};

} // namespace

std::string_view rawValue(RadioAccessTechnology technology) {
    return kNames[static_cast<std::size_t>(technology)].second;
}

// Scans all eleven entries and compares bytes exactly, so "CTRadioAccessTechnologylte" finds
// nothing.
std::optional<RadioAccessTechnology> radioAccessTechnologyFromRawValue(std::string_view name) {
    for (const auto& [technology, raw] : kNames) {
        if (raw == name) return technology;
    }
    return std::nullopt;
}

ConnectivityType connectivityType(RadioAccessTechnology technology) {
    switch (technology) {
    case RadioAccessTechnology::gprs:
    case RadioAccessTechnology::edge:
    case RadioAccessTechnology::cdma1x: return ConnectivityType::mobile2G;
    case RadioAccessTechnology::lte: return ConnectivityType::mobile4G;
    // eHRPD, HSDPA, HSUPA, the three EV-DO revisions and WCDMA all count as 3G.
    default: return ConnectivityType::mobile3G;
    }
}

} // namespace orvane

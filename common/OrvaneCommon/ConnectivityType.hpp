#pragma once

namespace orvane {

// The kind of network connection, in our own order of cases. The analytics
// records write a connection as its case's position minus 1, so the order is
// part of the record format: unknown -1, none 0, 2G 1, 3G 2, 4G 3, Wi-Fi 4.
// Never reorder; add new cases at the end.
enum class ConnectivityType {
    unknown,  // connected, but the kind cannot be told
    none,     // not connected
    mobile2G, // GPRS, EDGE, CDMA 1x
    mobile3G, // UMTS, HSPA, CDMA EV-DO, eHRPD
    mobile4G, // LTE
    wifi,
};

// The case's position among the cases, counted from 0.
constexpr int position(ConnectivityType type) {
    return static_cast<int>(type);
}

} // namespace orvane

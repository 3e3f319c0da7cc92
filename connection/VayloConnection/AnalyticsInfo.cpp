/*
 * Copies the host configuration's application texts, substituting the kit version compiled in
 * through ORVANE_KIT_VERSION for a missing library version; the build stops when that macro is
 * undefined.
 */
#include "VayloConnection/AnalyticsInfo.hpp"

#ifndef ORVANE_KIT_VERSION
#error "ORVANE_KIT_VERSION must name the kit's version"
#endif

namespace vaylo {

const char* AnalyticsInfo::kitVersion() {
    return ORVANE_KIT_VERSION;
}

AnalyticsInfo::AnalyticsInfo(const VayloConfiguration& configuration)
    : applicationName_(configuration.applicationName),
      applicationVersion_(configuration.applicationVersion),
      libraryVersion_(configuration.libraryVersion ? configuration.libraryVersion : std::string(kitVersion())),
      userAgent_(configuration.userAgent) {}

} // namespace vaylo

#pragma once

#include "VayloConnection/VayloConfiguration.hpp"

#include <optional>
#include <string>

namespace vaylo {

// The application texts that every analytics record carries, from the host's
// configuration. Immutable.
class AnalyticsInfo {
public:
    // The kit's version, the library version when the configuration gives none.
    static const char* kitVersion();

    AnalyticsInfo() : AnalyticsInfo(VayloConfiguration{}) {}
    explicit AnalyticsInfo(const VayloConfiguration& configuration);

    const std::optional<std::string>& applicationName() const { return applicationName_; }
    const std::optional<std::string>& applicationVersion() const { return applicationVersion_; }
    const std::optional<std::string>& libraryVersion() const { return libraryVersion_; }
    const std::optional<std::string>& userAgent() const { return userAgent_; }

private:
    std::optional<std::string> applicationName_;
    std::optional<std::string> applicationVersion_;
    std::optional<std::string> libraryVersion_;
    std::optional<std::string> userAgent_;
};

} // namespace vaylo

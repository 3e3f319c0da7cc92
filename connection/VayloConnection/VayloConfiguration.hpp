#pragma once

#include <optional>
#include <string>

namespace vaylo {

// What the host prepares VayloConnection with (VayloInitializer::prepare).
// The upload key is a setting the host reads from its own configuration: it
// is never written in code, and the kit never logs it.
struct VayloConfiguration {
    // Texts every analytics record carries (AnalyticsInfo).
    std::optional<std::string> applicationName;
    std::optional<std::string> applicationVersion;
    // None: the kit's own version.
    std::optional<std::string> libraryVersion;
    std::optional<std::string> userAgent;

    // Where records are uploaded, and the key the server knows the
    // application by.
    std::string uploadEndpoint;
    std::string uploadKey;
    // Time limits of one upload, in seconds: to connect, and for the whole
    // exchange.
    double uploadConnectTimeoutSeconds = 10;
    double uploadTimeoutSeconds = 30;

    // Whether records wait until the host has set every opt-in answer
    // (OptinManager).
    bool waitForOptins = true;
};

} // namespace vaylo

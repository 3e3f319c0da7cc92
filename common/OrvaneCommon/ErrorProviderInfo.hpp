#pragma once

#include "OrvaneCommon/ProviderStatus.hpp"

#include <string>

namespace orvane {

// What a content provider says of a failed fetch.
class ErrorProviderInfo {
public:
    ErrorProviderInfo(ProviderStatus status, int code, std::string message)
        : status(status), code(code), message(std::move(message)) {}

    ProviderStatus status;
    int code;
    std::string message;
};

} // namespace orvane

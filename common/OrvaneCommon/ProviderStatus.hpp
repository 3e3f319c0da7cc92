#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// The status of a resolution, in this order.
enum class ProviderStatus { inProgress, success, networkError, backendError, dbError };

// "inProgress", "success", "networkError", "backendError", "dbError".
std::string toString(ProviderStatus status);

// The health-check error code of a status: 21 network error, 22 back-end
// error, 23 database error (the codes a successful answer clears); 20 for
// in progress and 0 for success, which are never reported as errors.
std::int16_t getErrorCode(ProviderStatus status);

} // namespace orvane

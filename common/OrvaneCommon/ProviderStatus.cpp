/*
 * Maps each ProviderStatus to its log name and to its health-check error code. Both switches cover
 * all five enumerators.
 */
#include "OrvaneCommon/ProviderStatus.hpp"

namespace orvane {

std::string toString(ProviderStatus status) {
    switch (status) {
    case ProviderStatus::inProgress: return "inProgress";
    case ProviderStatus::success: return "success";
    case ProviderStatus::networkError: return "networkError";
    case ProviderStatus::backendError: return "backendError";
    case ProviderStatus::dbError: return "dbError";
    }
    // Reached only by a value cast from outside the enum's five members. getErrorCode answers 0
    // there, as for success.
    return "unknown";
}

std::int16_t getErrorCode(ProviderStatus status) {
    switch (status) {
    case ProviderStatus::inProgress: return 20;
    case ProviderStatus::success: return 0;
    case ProviderStatus::networkError: return 21;
    case ProviderStatus::backendError: return 22;
    case ProviderStatus::dbError: return 23;
    }
    return 0;
}

} // namespace orvane

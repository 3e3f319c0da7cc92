/*
 * Builds a network-error record, passing the source, code, description, places, extra information
 * and request time to its payload inside an app-mobile envelope.
 */
#include "VayloAnalytics/model/log/VayloLogNetworkError.hpp"

#include "VayloAnalytics/model/log/VayloLogDataNetworkError.hpp"

#include <memory>
#include <utility>

namespace vaylo {

// The texts are moved, while places goes by const reference, so the caller's vector stays as it
// was.
VayloLogNetworkError::VayloLogNetworkError(std::string source, std::int64_t errorCode, std::string errorDesc,
                                           const std::vector<orvane::PlacePtr>& places, std::string errorInfo,
                                           double requestTime)
    : VayloLog(LogType::appMobile,
               std::make_shared<VayloLogDataNetworkError>(std::move(source), errorCode, std::move(errorDesc), places,
                                                          std::move(errorInfo), requestTime)) {}

} // namespace vaylo

/*
 * Builds a CONTEXT record. The location and its source are moved into the payload, while the
 * nearby places are passed on by const reference.
 */
#include "VayloAnalytics/model/log/VayloLogContext.hpp"

#include "VayloAnalytics/model/log/VayloLogDataContext.hpp"

#include <memory>
#include <utility>

namespace vaylo {

VayloLogContext::VayloLogContext(std::optional<orvane::LocationWithContext> location,
                                 std::optional<std::string> locationFrom,
                                 const std::optional<std::vector<orvane::PlacePtr>>& nearByPlaces)
    : VayloLog(LogType::appMobile,
               std::make_shared<VayloLogDataContext>(std::move(location), std::move(locationFrom), nearByPlaces)) {}

} // namespace vaylo

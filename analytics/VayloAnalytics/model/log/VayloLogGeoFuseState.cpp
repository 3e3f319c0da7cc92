/*
 * Wraps a fuse-state payload in an app-mobile envelope. The record is built only through create,
 * so a refused payload yields no record.
 */
#include "VayloAnalytics/model/log/VayloLogGeoFuseState.hpp"

#include "VayloAnalytics/model/log/VayloLogDataGeoFuseState.hpp"

#include <utility>

namespace vaylo {

std::shared_ptr<VayloLogGeoFuseState> VayloLogGeoFuseState::create(std::int64_t maxAuthorizedUpdates,
                                                                   double currentUpdatesTimer,
                                                                   double newAuthoriszedTimestamp) {
    auto data = VayloLogDataGeoFuseState::create(maxAuthorizedUpdates, currentUpdatesTimer, newAuthoriszedTimestamp);
    // The payload's create has already reported the refusal; returning null here keeps an envelope
    // from holding no data.
    if (!data) return nullptr;
    // Plain new is used because the constructor is private, and std::make_shared cannot reach it.
    return std::shared_ptr<VayloLogGeoFuseState>(new VayloLogGeoFuseState(std::move(data)));
}

VayloLogGeoFuseState::VayloLogGeoFuseState(std::shared_ptr<VayloLogDataGeoFuseState> data)
    : VayloLog(LogType::appMobile, std::move(data)) {}

} // namespace vaylo

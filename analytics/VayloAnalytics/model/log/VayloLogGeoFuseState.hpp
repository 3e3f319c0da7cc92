#pragma once

#include "VayloAnalytics/model/log/VayloLog.hpp"

#include <cstdint>
#include <memory>

namespace vaylo {

class VayloLogDataGeoFuseState;

// A "FUSE_STATUS" record (VayloLogDataGeoFuseState).
class VayloLogGeoFuseState final : public VayloLog {
public:
    // The record, or null when a time (seconds) has no value in milliseconds:
    // the record is refused with an error line.
    static std::shared_ptr<VayloLogGeoFuseState> create(std::int64_t maxAuthorizedUpdates, double currentUpdatesTimer,
                                                        double newAuthoriszedTimestamp);

private:
    explicit VayloLogGeoFuseState(std::shared_ptr<VayloLogDataGeoFuseState> data);
};

} // namespace vaylo

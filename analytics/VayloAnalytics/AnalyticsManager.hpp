#pragma once

#include "VayloAnalytics/model/log/VayloLog.hpp"

#include <memory>

namespace vaylo {

// The one entry of analytics records. Log generators and the motion analysis
// hold it and hand it finished records; `VayloAnalyticsManager` is the kit's
// implementation.
class AnalyticsManager {
public:
    virtual ~AnalyticsManager() = default;

    // Takes a finished record; returns at once. A null record is ignored.
    virtual void sendLog(std::shared_ptr<VayloLog> log) = 0;
    // Asks for an upload of whatever is pending, outside the usual window.
    virtual void pushLogsNow() = 0;
};

} // namespace vaylo

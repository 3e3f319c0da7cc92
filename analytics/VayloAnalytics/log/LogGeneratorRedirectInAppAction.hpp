#pragma once

#include "OrvaneActions/model/PlaceInAppAction.hpp"
#include "VayloAnalytics/AnalyticsManager.hpp"
#include "VayloAnalytics/model/log/PlaceRedirectType.hpp"

#include <memory>
#include <string>

namespace vaylo {

// Records a redirect the host performs from an in-app action. Called by the
// host on its own thread; no state of its own.
class LogGeneratorRedirectInAppAction final {
public:
    // REQUIRES: `analyticsManager` is not null.
    explicit LogGeneratorRedirectInAppAction(std::shared_ptr<AnalyticsManager> analyticsManager);

    // One VayloLogRedirect with the type and origin given (an empty origin is
    // written as ""), handed over with sendLog() then pushLogsNow().
    void sendLog(const std::shared_ptr<orvane::PlaceInAppAction>& placeInAppAction, PlaceRedirectType redirectType,
                 const std::string& from);

private:
    const std::shared_ptr<AnalyticsManager> analyticsManager_;
};

} // namespace vaylo

#pragma once

#include "VayloConnection/SdkSettingsData.hpp"
#include "VayloConnection/SdkUpdater.hpp"

#include <memory>

namespace vaylo {

class VayloAnalyticsManager;

// Hands the analytics settings of each delivery of the kit's settings to the
// analytics manager: the member "analytics" of the JSON document, decoded
// whole (AnalyticsDataParameter). A document that does not decode writes one
// debug line, "impossible to decode data - " and the reason, and changes
// nothing: the manager keeps its settings (the defaults until a first good
// delivery, so its records keep waiting).
//
// The host keeps it beside the manager and hands it each settings document
// itself. It does not register it with VayloInitializer::registerSdkUpdater:
// the initializer keeps its updaters for good and the manager keeps the
// initializer, so registered there the updater would keep the manager, its
// queue and its open database alive to the end of the process. It keeps no
// state besides the manager; deliveries are decoded on the caller's thread,
// and the manager applies them on its own queue.
class AnalyticsSdkUpdaters final : public SdkUpdater {
public:
    // Over VayloAnalyticsManager::shared().
    AnalyticsSdkUpdaters();
    // REQUIRES: `analyticsManager` is not null.
    explicit AnalyticsSdkUpdaters(std::shared_ptr<VayloAnalyticsManager> analyticsManager);

    void updateParameters(const SdkSettingsData& parameters) override;

private:
    const std::shared_ptr<VayloAnalyticsManager> analyticsManager_;
};

} // namespace vaylo

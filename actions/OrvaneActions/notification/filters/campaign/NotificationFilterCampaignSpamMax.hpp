#pragma once

#include "OrvaneActions/model/db/CampaignDatabaseHolder.hpp"
#include "OrvaneActions/notification/filters/NotificationFilter.hpp"
#include "OrvaneActions/notification/filters/campaign/CampaignFilterSupport.hpp"

#include <any>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace orvane {

// A cap on the number of notifications of one campaign, given by the
// campaign's "maxNumberNotifications". The state of each campaign is its
// "campaignSpamMax" row of the capping store: the maximum in force and the
// count, with is_over true once the count reaches the maximum. Lowering the
// maximum lowers the count by as much (the remaining allowance stays);
// raising it keeps the count. Each decision and each record reads the
// notification's own campaign and row afresh; counts never overflow.
// Threads: none of its own; no lock.
class NotificationFilterCampaignSpamMax final : public NotificationFilter<CampaignDatabaseHolder> {
public:
    static constexpr const char* FILTER_NAME = "campaignSpamMax";
    static constexpr const char* MAX_NUMBER_OF_NOTIFICATION_KEY = "maxNumberNotifications";
    static constexpr const char* CURRENT_NUMBER_OF_NOTIFICATION_KEY = "currentNumberOfNotification";
    static constexpr std::int64_t kNoMaximum = std::numeric_limits<std::int64_t>::max();

    NotificationFilterCampaignSpamMax() = default;

    // The working values of the latest decision or record.
    std::int64_t getMaxNumberOfNotification() const { return maxNumberOfNotification_; }
    std::int64_t getCurrentNumberOfNotification() const { return currentNumberOfNotification_; }
    const std::shared_ptr<CampaignDatabaseHolder>& getDatabaseHolder() const { return databaseHolder_; }

    std::string getName() override { return FILTER_NAME; }
    // True while the campaign's count is below its maximum; a maximum that is
    // not a whole number counts as 0.
    bool createNewNotification(const std::shared_ptr<PlaceNotification>& placeNotification) override;
    bool deleteCurrentNotification(const std::shared_ptr<PlaceNotification>& placeNotification) override;
    // Counts the creation in the campaign's row.
    void onNotificationCreated(const std::shared_ptr<PlaceNotification>& placeNotification, bool created) override;
    void onNotificationDeleted(const std::shared_ptr<PlaceNotification>& placeNotification, bool deleted) override;
    void onBackground() override {}
    void onForeground() override {}
    void load(const std::shared_ptr<CampaignDatabaseHolder>& holder) override { databaseHolder_ = holder; }
    void save(const std::shared_ptr<CampaignDatabaseHolder>&) override {}
    void updateParameters(const std::any&) override {}
    void reset() override {}

private:
    // Sets the working count of `campaign` from its row against the working
    // maximum; answers what the read found.
    campaignfilters::RowRead readCount(const Campaign& campaign);
    std::optional<std::string> buildCampaignFilterValues();

    std::int64_t maxNumberOfNotification_ = kNoMaximum;
    std::int64_t currentNumberOfNotification_ = 0;
    std::shared_ptr<CampaignDatabaseHolder> databaseHolder_;
};

} // namespace orvane

#pragma once

#include "OrvaneActions/model/db/CampaignDatabaseHolder.hpp"
#include "OrvaneActions/notification/filters/NotificationFilter.hpp"
#include "OrvaneActions/notification/filters/campaign/CampaignFilterSupport.hpp"
#include "OrvaneCommon/TimeProvider.hpp"

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace orvane {

// A cap on the number of notifications of one campaign within a period that
// opens with its first counted notification, given by the campaign's
// "maxNumberNotifications" and "inLapseTime" (milliseconds); it acts only on
// campaigns that set both. The state of each campaign is its "inLapseTime"
// row of the capping store: the maximum, the count of the period and the
// period's opening time. Lowering the maximum restarts the count; a period
// that has passed reopens at the next question (count 0, opening now); the
// period's exact end is already refused. Each decision and each record reads
// the notification's own campaign and row afresh; counts never overflow.
// The kit does not create this filter; a host may register one in the
// campaign chain.
// Threads: none of its own; no lock.
class NotificationFilterCampaignInLapseTime final : public NotificationFilter<CampaignDatabaseHolder> {
public:
    static constexpr const char* FILTER_NAME = "inLapseTime";
    static constexpr const char* MAX_NUMBER_OF_NOTIFICATION_KEY = "maxNumberNotifications";
    static constexpr const char* ON_MAX_PERIOD_KEY = "inLapseTime";
    static constexpr const char* CURRENT_NUMBER_OF_NOTIFICATION_KEY = "currentNumberOfNotification";
    static constexpr const char* FIRST_NOTIFICATION_SINCE_KEY = "firstNotificationSince";

    // The wall clock of the installed platform.
    // REQUIRES: a platform is installed.
    NotificationFilterCampaignInLapseTime();
    // REQUIRES: `timeProvider` is not null.
    explicit NotificationFilterCampaignInLapseTime(std::shared_ptr<TimeProvider> timeProvider);

    // The working values of the latest decision or record.
    std::int64_t getCurrentNumberOfNotifications() const { return currentNumberOfNotifications_; }
    double getFirstNotificationSince() const { return firstNotificationSince_; }
    const std::shared_ptr<CampaignDatabaseHolder>& getDatabaseHolder() const { return databaseHolder_; }

    std::string getName() override { return FILTER_NAME; }
    // True while the campaign's count is below its maximum within an open
    // period. A maximum or period that is not a finite number counts as 0.
    bool createNewNotification(const std::shared_ptr<PlaceNotification>& placeNotification) override;
    bool deleteCurrentNotification(const std::shared_ptr<PlaceNotification>&) override { return true; }
    // Counts the creation in the campaign's row; the first count opens the period.
    void onNotificationCreated(const std::shared_ptr<PlaceNotification>& placeNotification, bool created) override;
    void onNotificationDeleted(const std::shared_ptr<PlaceNotification>&, bool) override {}
    void onBackground() override {}
    void onForeground() override {}
    void load(const std::shared_ptr<CampaignDatabaseHolder>& holder) override { databaseHolder_ = holder; }
    void save(const std::shared_ptr<CampaignDatabaseHolder>&) override {}
    void updateParameters(const std::any&) override {}
    void reset() override {}

private:
    // Sets the working values of `campaign` from its row, given its maximum
    // and period (seconds); answers what the read found. The decision
    // traces the stored maximum (`traced`); the record reads silently.
    campaignfilters::RowRead readRow(const Campaign& campaign, std::int64_t maximum, double period, double now,
                                     bool traced);
    std::string getDate(double time) const;
    std::optional<std::string> buildCampaignFilterValues(const Campaign& campaign, double now);

    std::int64_t currentNumberOfNotifications_ = 0;
    double firstNotificationSince_ = 0;
    std::shared_ptr<CampaignDatabaseHolder> databaseHolder_;
    std::shared_ptr<TimeProvider> timeProvider_;
};

} // namespace orvane

#pragma once

#include "OrvaneActions/model/db/CampaignDatabaseHolder.hpp"
#include "OrvaneActions/notification/filters/NotificationFilter.hpp"
#include "OrvaneActions/notification/filters/campaign/CampaignFilterSupport.hpp"
#include "OrvaneCommon/TimeProvider.hpp"

#include <any>
#include <memory>
#include <optional>
#include <string>

namespace orvane {

// A minimum time between two notifications of one campaign, given by the
// campaign's "minTimeBetweenTwoNotifications" (milliseconds). The state of
// each campaign is its "coolDownTimer" row of the capping store: the interval
// in seconds and the next allowed time, with is_over true and
// next_authorized_activation at that next time. A campaign without the entry
// is not limited. Each decision and each record reads the notification's own
// campaign and row afresh, so one campaign's values never reach another's row.
// Threads: none of its own; no lock.
class NotificationFilterCampaignCooldownTimer final : public NotificationFilter<CampaignDatabaseHolder> {
public:
    static constexpr const char* FILTER_NAME = "coolDownTimer";
    static constexpr const char* NOTIFICATION_TIME_INTERVAL_KEY = "minTimeBetweenTwoNotifications";
    static constexpr const char* NEXT_AUTHORIZED_CREATION_TIME_KEY = "nextAuthorizedCreationTime";

    // The wall clock of the installed platform.
    // REQUIRES: a platform is installed.
    NotificationFilterCampaignCooldownTimer();
    // REQUIRES: `timeProvider` is not null.
    explicit NotificationFilterCampaignCooldownTimer(std::shared_ptr<TimeProvider> timeProvider);

    // The working values of the latest decision or record.
    double getNotificationTimeInterval() const { return notificationTimeInterval_; }
    double getNextAuthorizedCreationTime() const { return nextAuthorizedCreationTime_; }
    const std::shared_ptr<CampaignDatabaseHolder>& getDatabaseHolder() const { return databaseHolder_; }

    std::string getName() override { return FILTER_NAME; }
    // True unless the campaign's next allowed time is after now.
    bool createNewNotification(const std::shared_ptr<PlaceNotification>& placeNotification) override;
    bool deleteCurrentNotification(const std::shared_ptr<PlaceNotification>&) override { return true; }
    // Writes the campaign's row: now plus its interval (0 without the entry).
    void onNotificationCreated(const std::shared_ptr<PlaceNotification>& placeNotification, bool created) override;
    void onNotificationDeleted(const std::shared_ptr<PlaceNotification>&, bool) override {}
    void onBackground() override {}
    void onForeground() override {}
    void load(const std::shared_ptr<CampaignDatabaseHolder>& holder) override { databaseHolder_ = holder; }
    void save(const std::shared_ptr<CampaignDatabaseHolder>&) override {}
    void updateParameters(const std::any&) override {}
    void reset() override {}

private:
    // Sets the working values of `campaign` from its filter map and its row;
    // answers what the read found.
    campaignfilters::RowRead readCampaign(const Campaign& campaign);
    std::optional<std::string> buildCampaignFilterValues();

    double notificationTimeInterval_ = 0;
    double nextAuthorizedCreationTime_ = 0;
    std::shared_ptr<CampaignDatabaseHolder> databaseHolder_;
    std::shared_ptr<TimeProvider> timeProvider_;
};

} // namespace orvane

/*
 * Enforces a minimum gap between two notifications of one campaign. The decision reads the
 * campaign's interval from its filter map and its stored next allowed time from the capping store,
 * and accepts when that time is not after now. After a creation, the record rewrites the row with
 * the interval and with now plus the interval. Both paths go through readCampaign, which resets
 * the working values first, so nothing carries over from a notification of another campaign.
 * Without a store installed by load, both paths skip the row.
 */
#include "OrvaneActions/notification/filters/campaign/NotificationFilterCampaignCooldownTimer.hpp"

#include "OrvaneActions/notification/filters/campaign/CampaignFilterSupport.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"

#include <utility>

namespace orvane {

namespace {

constexpr const char* kLogSource =
    "actions/OrvaneActions/notification/filters/campaign/NotificationFilterCampaignCooldownTimer";

} // namespace

NotificationFilterCampaignCooldownTimer::NotificationFilterCampaignCooldownTimer()
    : timeProvider_(std::make_shared<TimeProviderAbsolute>()) {}

NotificationFilterCampaignCooldownTimer::NotificationFilterCampaignCooldownTimer(
    std::shared_ptr<TimeProvider> timeProvider)
    : timeProvider_(std::move(timeProvider)) {}

campaignfilters::RowRead NotificationFilterCampaignCooldownTimer::readCampaign(const Campaign& campaign) {
    // The filter map holds milliseconds, so dividing by 1000 gives seconds: 90000 becomes 90. A
    // missing or non-integer entry gives 0.
    notificationTimeInterval_ =
        static_cast<double>(campaignfilters::wholeOrZero(campaign.getFilters(), NOTIFICATION_TIME_INTERVAL_KEY)) /
        1000.0;
    // This is reset before reading so that a missing, failed or partial row leaves no next time
    // from an earlier call. A value of 0 lets every later time pass.
    nextAuthorizedCreationTime_ = 0;
    campaignfilters::RowRead read;
    const auto row = campaignfilters::readRow(*databaseHolder_, campaign, FILTER_NAME, read);
    if (!row) return read;
    const auto state = campaignfilters::storedState(*row);
    if (!state) return read;
    const auto storedInterval = state->find(NOTIFICATION_TIME_INTERVAL_KEY);
    const auto stored = storedInterval == state->end() ? std::nullopt : storedInterval->second.asDouble();
    // A row without a stored interval counts as having no next time.
    if (!stored) return read;
    const auto next = state->find(NEXT_AUTHORIZED_CREATION_TIME_KEY);
    if (next != state->end()) nextAuthorizedCreationTime_ = next->second.asDouble().value_or(0);
    // A changed interval moves the stored next time by the difference, as if the last record had
    // used the new interval. Stored 60 s with next time 1000 and a new 90 s gives 1030; a new 30 s
    // gives 970.
    if (notificationTimeInterval_ != *stored) nextAuthorizedCreationTime_ += notificationTimeInterval_ - *stored;
    return read;
}

bool NotificationFilterCampaignCooldownTimer::createNewNotification(
    const std::shared_ptr<PlaceNotification>& placeNotification) {
    const auto campaign = placeNotification ? placeNotification->getCampaign() : nullptr;
    if (!campaign) return true;
    const auto filters = campaign->getFilters();
    // Campaigns without the entry are not limited, and their rows are not read.
    if (filters.find(NOTIFICATION_TIME_INTERVAL_KEY) == filters.end()) return true;
    if (!databaseHolder_) {
        // Without a store, only the interval is refreshed and the notification passes.
        notificationTimeInterval_ =
            static_cast<double>(campaignfilters::wholeOrZero(filters, NOTIFICATION_TIME_INTERVAL_KEY)) / 1000.0;
        return true;
    }
    // A row that exists but cannot be read refuses the notification instead of passing it
    // unchecked.
    if (readCampaign(*campaign) == campaignfilters::RowRead::failed) {
        GlobalLogger::shared().error([&] { return campaignfilters::unreadableRow(*campaign, FILTER_NAME); }, kLogSource,
                                     "createNewNotification(placeNotification:)", __LINE__);
        return false;
    }
    const double now = timeProvider_->getTime();
    // Equal times pass: with next time 1000 and now 1000, the notification is accepted.
    const bool accepted = nextAuthorizedCreationTime_ <= now;
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{accepted ? "Can create notification b/c of : " : "Can't  create notification b/c of : ",
                            FILTER_NAME,
                            ", for the following place: ",
                            campaignfilters::describe(*placeNotification),
                            " because  nextAuthorizedCreationTime : ",
                            NumberUtils::doubleText(nextAuthorizedCreationTime_),
                            accepted ? " <  timeProvider.getTime : " : " >= timeProvider.getTime : ",
                            NumberUtils::doubleText(now)};
        },
        kLogSource, "createNewNotification(placeNotification:)", __LINE__);
    return accepted;
}

void NotificationFilterCampaignCooldownTimer::onNotificationCreated(
    const std::shared_ptr<PlaceNotification>& placeNotification, bool created) {
    // Only creations that actually happened are recorded.
    const auto campaign = created && placeNotification ? placeNotification->getCampaign() : nullptr;
    if (!campaign || !databaseHolder_) return;
    // Rereading refreshes the interval from this campaign's own map. Any result other than found
    // leads to addCampaign.
    const bool rowExists = readCampaign(*campaign) == campaignfilters::RowRead::found;
    const auto state = buildCampaignFilterValues();
    // When the JSON cannot be written (a non-finite number), the row is left as it was.
    if (!state) return;
    // The clock is read here and again inside buildCampaignFilterValues, so the stored JSON and
    // this value come from two separate reads.
    const double next = timeProvider_->getTime() + notificationTimeInterval_;
    if (rowExists) {
        databaseHolder_->updateCampaign(campaign->getId(), FILTER_NAME, *state, true, next);
    } else {
        databaseHolder_->addCampaign(*campaign, FILTER_NAME, *state, true, next);
    }
}

// Answers the JSON the row stores, or none when prettyJson cannot write a number. Both outcomes
// are logged at debug level.
std::optional<std::string> NotificationFilterCampaignCooldownTimer::buildCampaignFilterValues() {
    const double now = timeProvider_->getTime();
    const auto text = campaignfilters::prettyJson({
        {NOTIFICATION_TIME_INTERVAL_KEY, JsonValue::real(notificationTimeInterval_)},
        {NEXT_AUTHORIZED_CREATION_TIME_KEY, JsonValue::real(now + notificationTimeInterval_)},
    });
    if (text) {
        GlobalLogger::shared().debug(
            [&] {
                return LogItems{"Creating buildCampaignFilterValues of: ",
                                FILTER_NAME,
                                ", for the following values: ",
                                *text,
                                " notificationTimeInterval : ",
                                NumberUtils::doubleText(notificationTimeInterval_),
                                " and getTime(): ",
                                NumberUtils::doubleText(now)};
            },
            kLogSource, "buildCampaignFilterValues()", __LINE__);
    } else {
        GlobalLogger::shared().debug(
            [&] {
                return LogItems{"Fail while creating campaign values of: ",
                                FILTER_NAME,
                                " notificationTimeInterval: ",
                                NumberUtils::doubleText(notificationTimeInterval_),
                                " and getTime(): ",
                                NumberUtils::doubleText(now)};
            },
            kLogSource, "buildCampaignFilterValues()", __LINE__);
    }
    return text;
}

} // namespace orvane

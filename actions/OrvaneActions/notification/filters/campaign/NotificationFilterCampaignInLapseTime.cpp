/*
 * Caps how many notifications a campaign may create within a period. readRow loads the stored
 * count and the period's opening from the campaign's row, resets the count when the maximum was
 * lowered, and opens a new period once the old one has passed. The decision then compares the
 * count to the maximum and now to the period's end. After a creation, the record rereads the row
 * the same way, adds one to the count and writes the row back. The anonymous helpers convert the
 * map's maximum and its millisecond period identically for both paths.
 */
#include "OrvaneActions/notification/filters/campaign/NotificationFilterCampaignInLapseTime.hpp"

#include "OrvaneActions/notification/filters/campaign/CampaignFilterSupport.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"

#include <cmath>
#include <ctime>
#include <utility>

namespace orvane {

namespace {

constexpr const char* kLogSource =
    "actions/OrvaneActions/notification/filters/campaign/NotificationFilterCampaignInLapseTime";
constexpr const char* kDecision = "createNewNotification(placeNotification:)";

// The campaign's maximum: its entry read as a double, cut toward zero; 0 when
// it is not a number or does not fit 64 bits.
std::int64_t maximumOf(const ValueMap& filters) {
    // A maximum of 3.9 becomes 3, and -2.5 becomes -2.
    return NumberUtils::truncatedInt64(
               campaignfilters::finiteOrZero(filters,
                                             NotificationFilterCampaignInLapseTime::MAX_NUMBER_OF_NOTIFICATION_KEY))
        .value_or(0);
}

double periodOf(const ValueMap& filters) {
    // The period is given in milliseconds: 3600000 gives 3600 seconds. A missing or non-finite
    // entry gives 0.
    return campaignfilters::finiteOrZero(filters, NotificationFilterCampaignInLapseTime::ON_MAX_PERIOD_KEY) / 1000.0;
}

} // namespace

NotificationFilterCampaignInLapseTime::NotificationFilterCampaignInLapseTime()
    : timeProvider_(std::make_shared<TimeProviderAbsolute>()) {}

NotificationFilterCampaignInLapseTime::NotificationFilterCampaignInLapseTime(std::shared_ptr<TimeProvider> timeProvider)
    : timeProvider_(std::move(timeProvider)) {}

campaignfilters::RowRead NotificationFilterCampaignInLapseTime::readRow(const Campaign& campaign, std::int64_t maximum,
                                                                        double period, double now, bool traced) {
    // These are reset first, so a missing or unreadable row counts as an empty period opened at
    // time 0.
    currentNumberOfNotifications_ = 0;
    firstNotificationSince_ = 0;
    campaignfilters::RowRead read;
    const auto row = campaignfilters::readRow(*databaseHolder_, campaign, FILTER_NAME, read);
    if (!row) return read;
    const auto state = campaignfilters::storedState(*row);
    if (!state) return read;
    if (const auto count = state->find(CURRENT_NUMBER_OF_NOTIFICATION_KEY); count != state->end()) {
        // A count that is not an integer keeps the reset value 0.
        currentNumberOfNotifications_ = count->second.asInteger().value_or(currentNumberOfNotifications_);
    }
    if (const auto since = state->find(FIRST_NOTIFICATION_SINCE_KEY); since != state->end()) {
        firstNotificationSince_ = since->second.asDouble().value_or(firstNotificationSince_);
    }
    const auto storedMax = state->find(MAX_NUMBER_OF_NOTIFICATION_KEY);
    const auto stored = storedMax == state->end() ? std::nullopt : storedMax->second.asInteger();
    // Without a stored integer maximum, the row's count and opening are used as they are, with no
    // reset and no reopening.
    if (!stored) return read;
    if (traced) {
        GlobalLogger::shared().debug(
            [&] {
                return LogItems{"previousMaxNumberOfNotifications: ", std::to_string(*stored)};
            },
            kLogSource, kDecision, __LINE__);
    }
    // A stored maximum above the current one means the maximum was lowered. The count starts over,
    // but the period keeps its opening.
    if (*stored > maximum) currentNumberOfNotifications_ = 0;
    // Example: a period opened at 1000 with a 3600 s length, asked at 4700, exceeds 4600 and
    // reopens at 4700 with count 0. Asked at exactly 4600, nothing is reset, and the decision then
    // refuses.
    if (now > firstNotificationSince_ + period) {
        // The period has passed: the next question opens a new one.
        currentNumberOfNotifications_ = 0;
        firstNotificationSince_ = now;
    }
    return read;
}

std::string NotificationFilterCampaignInLapseTime::getDate(double time) const {
    // Non-finite times and magnitudes beyond 1e13 are written as plain numbers instead of being
    // passed to gmtime_r.
    if (!std::isfinite(time) || std::fabs(time) > 1e13) return NumberUtils::doubleText(time);
    // Whole seconds are formatted in UTC as year-month-day hour:minute. Any failure of gmtime_r or
    // strftime falls back to the number text.
    const auto seconds = static_cast<std::time_t>(std::floor(time));
    std::tm parts{};
    if (!gmtime_r(&seconds, &parts)) return NumberUtils::doubleText(time);
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts) == 0) return NumberUtils::doubleText(time);
    return text;
}

bool NotificationFilterCampaignInLapseTime::createNewNotification(
    const std::shared_ptr<PlaceNotification>& placeNotification) {
    const auto campaign = placeNotification ? placeNotification->getCampaign() : nullptr;
    if (!campaign) return true;
    const auto filters = campaign->getFilters();
    // The cap acts only when both entries are present; either one alone lets everything pass.
    if (filters.find(MAX_NUMBER_OF_NOTIFICATION_KEY) == filters.end() ||
        filters.find(ON_MAX_PERIOD_KEY) == filters.end()) {
        return true;
    }
    const std::int64_t maximum = maximumOf(filters);
    const double period = periodOf(filters);
    // Without a store there is no count to check, so the notification passes.
    if (!databaseHolder_) return true;
    const double now = timeProvider_->getTime();
    switch (readRow(*campaign, maximum, period, now, true)) {
    case campaignfilters::RowRead::failed:
        GlobalLogger::shared().error([&] { return campaignfilters::unreadableRow(*campaign, FILTER_NAME); }, kLogSource,
                                     "createNewNotification(placeNotification:)", __LINE__);
        return false;
    // With no row yet, nothing has been counted, so only a maximum of at least 1 allows the first
    // notification.
    case campaignfilters::RowRead::missing: return 0 < maximum;
    case campaignfilters::RowRead::found: break;
    }
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"currentNumberOfNotifications: ", std::to_string(currentNumberOfNotifications_)};
        },
        kLogSource, kDecision, __LINE__);
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"maxNumberOfNotifications: ", std::to_string(maximum)};
        },
        kLogSource, kDecision, __LINE__);
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"(firstNotificationSince + onMaxPeriod): ", getDate(firstNotificationSince_ + period)};
        },
        kLogSource, kDecision, __LINE__);
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"onMaxPeriod: ", NumberUtils::doubleText(period)};
        },
        kLogSource, kDecision, __LINE__);
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"timeProvider.getTime(): ", getDate(now)};
        },
        kLogSource, kDecision, __LINE__);
    // Refuses once the count reaches the maximum, so a maximum of 0 or less refuses every
    // notification with a row.
    if (currentNumberOfNotifications_ >= maximum) return false;
    // After readRow has reopened a passed period, now equals its opening, so this holds for any
    // positive period. A period of 0 or less refuses each time.
    return now < firstNotificationSince_ + period;
}

void NotificationFilterCampaignInLapseTime::onNotificationCreated(
    const std::shared_ptr<PlaceNotification>& placeNotification, bool created) {
    const auto campaign = created && placeNotification ? placeNotification->getCampaign() : nullptr;
    if (!campaign || !databaseHolder_) return;
    const double now = timeProvider_->getTime();
    const auto filters = campaign->getFilters();
    // The record rereads without tracing and applies the same reset and reopening as the decision,
    // so the count it extends belongs to the current period.
    const bool rowExists = readRow(*campaign, maximumOf(filters), periodOf(filters), now, false) ==
                           campaignfilters::RowRead::found;
    const auto state = buildCampaignFilterValues(*campaign, now);
    // When the JSON cannot be written, the row stays unchanged.
    if (!state) return;
    if (rowExists) {
        databaseHolder_->updateCampaign(campaign->getId(), FILTER_NAME, *state);
    } else {
        databaseHolder_->addCampaign(*campaign, FILTER_NAME, *state);
    }
}

std::optional<std::string> NotificationFilterCampaignInLapseTime::buildCampaignFilterValues(const Campaign& campaign,
                                                                                            double now) {
    // A count of 0 means a new or reset period, so this creation opens it at now.
    if (currentNumberOfNotifications_ == 0) firstNotificationSince_ = now;
    // The saturating add holds the count at the 64-bit maximum instead of wrapping.
    currentNumberOfNotifications_ = campaignfilters::saturatingAdd(currentNumberOfNotifications_, 1);
    const auto filters = campaign.getFilters();
    ValueMap state{
        {CURRENT_NUMBER_OF_NOTIFICATION_KEY, JsonValue::integer(currentNumberOfNotifications_)},
        {FIRST_NOTIFICATION_SINCE_KEY, JsonValue::real(firstNotificationSince_)},
    };
    // The maximum is stored only when the campaign sets it. A row without it is never reset or
    // reopened by readRow.
    if (filters.find(MAX_NUMBER_OF_NOTIFICATION_KEY) != filters.end()) {
        state.emplace(MAX_NUMBER_OF_NOTIFICATION_KEY, JsonValue::integer(maximumOf(filters)));
    }
    return campaignfilters::prettyJson(state);
}

} // namespace orvane

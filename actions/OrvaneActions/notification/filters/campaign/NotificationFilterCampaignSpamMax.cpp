/*
 * Caps the total number of notifications a campaign creates. The decision puts the maximum from
 * the campaign's filter map into maxNumberOfNotification_, readCount loads the stored count, and
 * the notification passes while the count is below that maximum. After a creation, the record sets
 * the maximum again, rereads the row, adds one and writes the row, marking it over once the count
 * reaches the maximum. readCount relies on maxNumberOfNotification_ already holding the current
 * maximum, so both callers set it before reading. Deletions are only logged and never change the
 * count.
 */
#include "OrvaneActions/notification/filters/campaign/NotificationFilterCampaignSpamMax.hpp"

#include "OrvaneActions/notification/filters/campaign/CampaignFilterSupport.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"

namespace orvane {

namespace {

constexpr const char* kLogSource =
    "actions/OrvaneActions/notification/filters/campaign/NotificationFilterCampaignSpamMax";
constexpr const char* kSpamMaxDecision = "createNewNotification(placeNotification:)";

// Hands a log builder to the shared logger under this file's source name, so each call site names
// only its function and line.
template <typename Build>
void debug(const char* function, int line, Build build) {
    GlobalLogger::shared().debug(build, kLogSource, function, line);
}

} // namespace

campaignfilters::RowRead NotificationFilterCampaignSpamMax::readCount(const Campaign& campaign) {
    using campaignfilters::RowRead;
    // This is reset before reading, so a missing, failed or partial row counts as 0.
    currentNumberOfNotification_ = 0;
    RowRead read;
    const auto row = campaignfilters::readRow(*databaseHolder_, campaign, FILTER_NAME, read);
    if (!row) return read;
    const auto state = campaignfilters::storedState(*row);
    if (!state) return read;
    const auto storedMax = state->find(MAX_NUMBER_OF_NOTIFICATION_KEY);
    const auto stored = storedMax == state->end() ? std::nullopt : storedMax->second.asInteger();
    // A row without an integer maximum reads as count 0.
    if (!stored) return read;
    const auto count = state->find(CURRENT_NUMBER_OF_NOTIFICATION_KEY);
    if (count != state->end()) currentNumberOfNotification_ = count->second.asInteger().value_or(0);
    // When the maximum was lowered, the count moves down by the difference, so the number still
    // allowed stays the same. Stored maximum 10 and count 7 with a new maximum 4 give count 1,
    // leaving 3 as before. Count 2 would give -4. A raised maximum leaves the count unchanged.
    if (maxNumberOfNotification_ < *stored) {
        currentNumberOfNotification_ = campaignfilters::saturatingAdd(
            currentNumberOfNotification_, campaignfilters::saturatingSubtract(maxNumberOfNotification_, *stored));
    }
    return read;
}

bool NotificationFilterCampaignSpamMax::createNewNotification(
    const std::shared_ptr<PlaceNotification>& placeNotification) {
    // The place id serves only the log lines; without a notification it is empty.
    const std::string placeId = placeNotification ? placeNotification->getPlaceId() : "";
    debug(kSpamMaxDecision, __LINE__, [&] {
        return LogItems{"NotificationFilterCampaignSpamMax createNewNotification. placeNotificationPlaceId=", placeId};
    });
    const auto campaign = placeNotification ? placeNotification->getCampaign() : nullptr;
    // With no campaign the map is empty, so the entry check below fails and the notification
    // passes.
    const auto filters = campaign ? campaign->getFilters() : ValueMap{};
    const auto entry = filters.find(MAX_NUMBER_OF_NOTIFICATION_KEY);
    if (campaign && entry != filters.end()) {
        debug(kSpamMaxDecision, __LINE__, [&] {
            return LogItems{"Creation Process begins for spamFilter for  : ",
                            FILTER_NAME,
                            ", for the following Campaign: ",
                            campaignfilters::describe(*campaign),
                            " because  with filters : ",
                            campaignfilters::describe(filters),
                            " "};
        });
        // A maximum that is not an integer becomes 0, which refuses every notification once a
        // store is loaded.
        if (const auto maximum = entry->second.asInteger()) {
            maxNumberOfNotification_ = *maximum;
            debug(kSpamMaxDecision, __LINE__,
                  [&] { return LogItems{"filters[MAX_NUMBER_OF_NOTIFICATION_KEY] is Int"}; });
        } else {
            maxNumberOfNotification_ = 0;
            debug(kSpamMaxDecision, __LINE__,
                  [&] { return LogItems{"filters[MAX_NUMBER_OF_NOTIFICATION_KEY] is not Int"}; });
        }
        // Without a store, the check is skipped and control falls through to pass.
        if (databaseHolder_) {
            // A failed read refuses the notification and logs the campaign and filter at error
            // level.
            if (readCount(*campaign) == campaignfilters::RowRead::failed) {
                GlobalLogger::shared().error([&] { return campaignfilters::unreadableRow(*campaign, FILTER_NAME); },
                                             kLogSource, "createNewNotification(placeNotification:)", __LINE__);
                return false;
            }
            debug(kSpamMaxDecision, __LINE__,
                  [&] { return LogItems{"NotificationFilterCampaignSpamMax createNewNotification"}; });
            // Example: maximum 3 with stored count 2 passes; count 3 is refused.
            const bool accepted = currentNumberOfNotification_ < maxNumberOfNotification_;
            debug(kSpamMaxDecision, __LINE__, [&] {
                return LogItems{accepted ? "Can create notification b/c of : " : "Can't create notification b/c of : ",
                                FILTER_NAME,
                                ", for the following place: ",
                                campaignfilters::describe(*placeNotification),
                                " because  currentNumberOfNotification : ",
                                std::to_string(currentNumberOfNotification_),
                                accepted ? " < maxNumberOfNotification : " : " >= maxNumberOfNotification : ",
                                std::to_string(maxNumberOfNotification_)};
            });
            return accepted;
        }
    }
    // Reached when there is no notification, no campaign, no entry or no store.
    debug(kSpamMaxDecision, __LINE__, [&] {
        return LogItems{"NotificationFilterCampaignSpamMax createNewNotification. placeNotificationPlaceId=", placeId,
                        ". retuning true"};
    });
    return true;
}

bool NotificationFilterCampaignSpamMax::deleteCurrentNotification(
    const std::shared_ptr<PlaceNotification>& placeNotification) {
    // Deletions never block; the place is logged only when a notification is given.
    if (placeNotification) {
        debug("deleteCurrentNotification(placeNotification:)", __LINE__, [&] {
            return LogItems{"NotificationFilterCampaignSpamMax deleteCurrentNotification. placeNotificationPlaceId=",
                            placeNotification->getPlaceId()};
        });
    }
    return true;
}

void NotificationFilterCampaignSpamMax::onNotificationDeleted(const std::shared_ptr<PlaceNotification>&, bool) {
    // Deletions leave the stored count as it is.
    debug("onNotificationDeleted(placeNotification:deleted:)", __LINE__,
          [&] { return LogItems{"NotificationFilterCampaignSpamMax onNotificationDeleted."}; });
}

void NotificationFilterCampaignSpamMax::onNotificationCreated(
    const std::shared_ptr<PlaceNotification>& placeNotification, bool created) {
    debug("onNotificationCreated(placeNotification:created:)", __LINE__, [&] {
        return LogItems{"NotificationFilterCampaignSpamMax onNotificationCreated. placeNotificationPlaceId=",
                        placeNotification ? placeNotification->getPlaceId() : "",
                        " created=", created ? "true" : "false"};
    });
    const auto campaign = created && placeNotification ? placeNotification->getCampaign() : nullptr;
    // Nothing is recorded for refused creations, missing campaigns, or when no store is loaded.
    if (!campaign || !databaseHolder_) return;
    // The decision's working values, again from this campaign's own map and row.
    const auto filters = campaign->getFilters();
    const auto entry = filters.find(MAX_NUMBER_OF_NOTIFICATION_KEY);
    // Without the entry, kNoMaximum is used. A non-integer entry gives 0, matching the decision.
    maxNumberOfNotification_ = entry == filters.end() ? kNoMaximum : entry->second.asInteger().value_or(0);
    // readCount runs after the maximum is set, so a lowered maximum shifts the count just as in
    // the decision. Only a found row is updated; any other result adds a row.
    const bool rowExists = readCount(*campaign) == campaignfilters::RowRead::found;
    // This creation is counted; the saturating add stops at the 64-bit maximum.
    currentNumberOfNotification_ = campaignfilters::saturatingAdd(currentNumberOfNotification_, 1);
    const auto state = buildCampaignFilterValues();
    if (!state) return;
    // Reaching the maximum marks the row over with next time 0. With maximum 3, a creation that
    // brings the count to 3 marks it. Below the maximum, both values are passed as none.
    const bool reached = currentNumberOfNotification_ >= maxNumberOfNotification_;
    const auto isOver = reached ? std::optional<bool>(true) : std::nullopt;
    const auto next = reached ? std::optional<double>(0.0) : std::nullopt;
    if (rowExists) {
        databaseHolder_->updateCampaign(campaign->getId(), FILTER_NAME, *state, isOver, next);
    } else {
        databaseHolder_->addCampaign(*campaign, FILTER_NAME, *state, isOver, next);
    }
}

// Writes the maximum and the count as JSON and logs the result. The caller skips the write when
// this answers none.
std::optional<std::string> NotificationFilterCampaignSpamMax::buildCampaignFilterValues() {
    constexpr const char* kFunction = "buildCampaignFilterValues()";
    debug(kFunction, __LINE__,
          [&] { return LogItems{"NotificationFilterCampaignSpamMax buildCampaignFilterValues."}; });
    const auto text = campaignfilters::prettyJson({
        {MAX_NUMBER_OF_NOTIFICATION_KEY, JsonValue::integer(maxNumberOfNotification_)},
        {CURRENT_NUMBER_OF_NOTIFICATION_KEY, JsonValue::integer(currentNumberOfNotification_)},
    });
    if (text) {
        debug(kFunction, __LINE__, [&] {
            return LogItems{"Creating buildCampaignFilterValues of : ",
                            FILTER_NAME,
                            ", for the following values: ",
                            *text,
                            "   currentNumberOfNotification : ",
                            std::to_string(currentNumberOfNotification_),
                            " ande maxNumberOfNotification : ",
                            std::to_string(maxNumberOfNotification_)};
        });
    } else {
        debug(kFunction, __LINE__, [&] {
            return LogItems{"Fail Creating buildCampaignFilterValues of : ",
                            FILTER_NAME,
                            "  currentNumberOfNotification : ",
                            std::to_string(currentNumberOfNotification_),
                            " ande maxNumberOfNotification : ",
                            std::to_string(maxNumberOfNotification_)};
        });
    }
    return text;
}

} // namespace orvane

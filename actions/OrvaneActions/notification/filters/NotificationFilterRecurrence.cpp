/*
 * Decides whether a place notification may be created by testing its campaign's intervals against
 * the platform clock. Deletions always pass. Every creation answer is traced at debug level. A
 * grant names the covering interval; a refusal lists all intervals, or notes a missing campaign.
 */
#include "OrvaneActions/notification/filters/NotificationFilterRecurrence.hpp"

#include "OrvaneActions/model/Campaign.hpp"
#include "OrvaneActions/model/Interval.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "platform/Clock.hpp"
#include "platform/Platform.hpp"

#include <vector>

namespace orvane {

namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/notification/filters/NotificationFilterRecurrence";
// Every line here is labelled with the creation question, the only one that traces.
constexpr const char* kSignature = "createNewNotification(placeNotification:)";

std::string describe(const std::shared_ptr<PlaceNotification>& placeNotification) {
    return placeNotification ? placeNotification->description() : "nil";
}

std::string describe(const Interval& interval) {
    return "[start: " + NumberUtils::doubleText(interval.getStart()) +
           " - end: " + NumberUtils::doubleText(interval.getEnd()) + "]";
}

// Lists every interval, null entries as "nil", so a refusal line shows exactly what was tested.
std::string describe(const std::vector<std::shared_ptr<Interval>>& intervals) {
    std::string text = "[";
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        if (i > 0) text += ", ";
        text += intervals[i] ? describe(*intervals[i]) : "nil";
    }
    return text + "]";
}

// Inclusive at both ends: [1000, 2000] covers 2000 but not 2001. An end of 0 covers any moment,
// for example [5000, 0] at 10.
bool covers(const Interval& interval, double now) {
    return (interval.getStart() <= now && now <= interval.getEnd()) || interval.getEnd() == 0;
}

} // namespace

bool NotificationFilterRecurrence::deleteCurrentNotification(const std::shared_ptr<PlaceNotification>&) {
    return true;
}

bool NotificationFilterRecurrence::createNewNotification(const std::shared_ptr<PlaceNotification>& placeNotification) {
    // A null notification is handled like one without a campaign; both are traced as "no
    // interval".
    const auto campaign = placeNotification ? placeNotification->getCampaign() : nullptr;
    if (!campaign) {
        GlobalLogger::shared().debug(
            [&] {
                return LogItems{"Can't create notification b/c of : ", FILTER_NAME,
                                ", for the following place: ", describe(placeNotification), "  because no interval"};
            },
            kLogSource, kSignature, __LINE__);
        return false;
    }
    // The clock reading is scaled by 1000 to the intervals' milliseconds; for example, a reading
    // of 2.5 gives 2500.
    const double now = platform::services()->clock->now() * 1000;
    // Kept in a local so the refusal line lists the same intervals that were tested.
    const auto intervals = campaign->getIntervals();
    for (const auto& interval : intervals) {
        // Null intervals are skipped. The first covering interval decides, and later ones are not
        // examined.
        if (!interval || !covers(*interval, now)) continue;
        GlobalLogger::shared().debug(
            [&] {
                return LogItems{"Can create notification b/c of : ",
                                FILTER_NAME,
                                ", for the following place: ",
                                describe(placeNotification),
                                " good interval:",
                                describe(*interval),
                                " for now : ",
                                NumberUtils::doubleText(now)};
            },
            kLogSource, kSignature, __LINE__);
        return true;
    }
    // Reached when no interval covers now, including when the campaign has none.
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"Can't create notification b/c of : ",
                            FILTER_NAME,
                            ", for the following place: ",
                            describe(placeNotification),
                            " bad intervals:",
                            describe(intervals),
                            " for now : ",
                            NumberUtils::doubleText(now)};
        },
        kLogSource, kSignature, __LINE__);
    return false;
}

} // namespace orvane

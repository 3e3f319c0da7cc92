/*
 * Stands between the host and the kit's analytics manager: each log sent is first checked for a
 * motion-analysis payload, which is counted and written to the account as a line of text plus JSON
 * fields built only when asked for. The log then goes on to the wrapped manager, whatever its
 * payload, when there is one. Upload requests pass straight through.
 */
#include "host/MotionAnalysisAccount.hpp"

#include "OrvaneCommon/NumberUtils.hpp"
#include "VayloAnalytics/model/log/VayloLogDataMotionAnalysis.hpp"
#include "host/Wording.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace host {
namespace {

template <typename T>
std::size_t sizeOf(const std::optional<std::vector<T>>& list) {
    // An absent list counts as zero items.
    return list ? list->size() : 0;
}

std::string counted(std::size_t count, std::string_view one) {
    return Wording::counted(static_cast<std::int64_t>(count), one);
}

} // namespace

MotionAnalysisAccount::MotionAnalysisAccount(std::shared_ptr<Account> account, double epochSeconds,
                                             std::shared_ptr<vaylo::AnalyticsManager> analytics)
    : account_(std::move(account)), epochSeconds_(epochSeconds), analytics_(std::move(analytics)) {}

void MotionAnalysisAccount::pushLogsNow() {
    if (analytics_) analytics_->pushLogsNow();
}

void MotionAnalysisAccount::sendLog(std::shared_ptr<vaylo::VayloLog> log) {
    // A null log is neither written nor forwarded.
    if (!log) return;
    // Written before forwarding, since the log is then moved into the wrapped manager.
    write(*log);
    if (analytics_) analytics_->sendLog(std::move(log));
}

void MotionAnalysisAccount::write(const vaylo::VayloLog& log) {
    const auto payload = std::dynamic_pointer_cast<vaylo::VayloLogDataMotionAnalysis>(log.data);
    // Logs with any other payload are not counted or written.
    if (!payload) return;
    ++records_;
    // Turns a millisecond timestamp into seconds since scenario second 0: start_ts 12500 with
    // epochSeconds_ 10 gives 2.5.
    const auto seconds = [&](std::int64_t ms) {
        return orvane::NumberUtils::doubleText(static_cast<double>(ms) / 1000.0 - epochSeconds_);
    };
    account_->record("analysis",
                     "motion analysis " + payload->analysis_type + " from " + seconds(payload->start_ts) + " to " +
                         seconds(payload->end_ts) + " s: " + counted(sizeOf(payload->locations), "location") + ", " +
                         counted(sizeOf(payload->nearby_places), "nearby place") + ", " +
                         counted(sizeOf(payload->app_states), "app state") + ", " +
                         counted(sizeOf(payload->motion_states), "motion state"),
                     [&] {
                         Account::Fields whole;
                         Account::Fields fields = Account::Fields::object();
                         // When encode returns true the record's fields stay an empty object.
                         if (payload->encode(whole)) return fields;
                         bool own = false;
                         // Copies members from the first key equal to "analysis_type" onward, in
                         // the order items() yields them; earlier keys are left out, and without
                         // that key the object stays empty.
                         for (const auto& [key, value] : whole.items()) {
                             own = own || key == "analysis_type";
                             if (own) fields[key] = value;
                         }
                         return fields;
                     });
}

} // namespace host

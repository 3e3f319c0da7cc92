#include "host/MotionAnalysisAccount.hpp"

#include "OrvaneCommon/NumberUtils.hpp"
#include "VayloAnalytics/model/log/VayloLogDataMotionAnalysis.hpp"

#include <string>
#include <utility>

namespace host {
namespace {

template <typename T>
std::size_t sizeOf(const std::optional<std::vector<T>>& list) {
    return list ? list->size() : 0;
}

} // namespace

MotionAnalysisAccount::MotionAnalysisAccount(std::shared_ptr<Account> account, double epochSeconds)
    : account_(std::move(account)), epochSeconds_(epochSeconds) {}

void MotionAnalysisAccount::sendLog(std::shared_ptr<vaylo::VayloLog> log) {
    const auto payload = log ? std::dynamic_pointer_cast<vaylo::VayloLogDataMotionAnalysis>(log->data) : nullptr;
    if (!payload) return;
    ++records_;
    const auto seconds = [&](std::int64_t ms) {
        return orvane::NumberUtils::doubleText(static_cast<double>(ms) / 1000.0 - epochSeconds_);
    };
    account_->record("analysis",
                     "motion analysis " + payload->analysis_type + " from " + seconds(payload->start_ts) + " to " +
                         seconds(payload->end_ts) + " s: " + std::to_string(sizeOf(payload->locations)) +
                         " locations, " + std::to_string(sizeOf(payload->nearby_places)) + " nearby places, " +
                         std::to_string(sizeOf(payload->app_states)) + " app states, " +
                         std::to_string(sizeOf(payload->motion_states)) + " motion states",
                     [&] {
                         Account::Fields whole;
                         Account::Fields fields = Account::Fields::object();
                         if (payload->encode(whole)) return fields;
                         bool own = false;
                         for (const auto& [key, value] : whole.items()) {
                             own = own || key == "analysis_type";
                             if (own) fields[key] = value;
                         }
                         return fields;
                     });
}

} // namespace host

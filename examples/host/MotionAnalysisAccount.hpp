#pragma once

#include "VayloAnalytics/AnalyticsManager.hpp"
#include "host/Account.hpp"

#include <cstdint>
#include <memory>

namespace host {

// The analytics manager that the host hands the motion analysis: it writes
// each motion-analysis record to the account (kind "analysis") with its
// type, its period in scenario seconds and the size of its lists (the JSON
// form carries the record's own members from "analysis_type" on), then hands
// each record and each upload asked on to `analytics` (the kit's analytics
// manager, when the host runs one).
class MotionAnalysisAccount final : public vaylo::AnalyticsManager {
public:
    // `epochSeconds`: the world's time at scenario second 0. `analytics` may
    // be null: the records then stop here.
    MotionAnalysisAccount(std::shared_ptr<Account> account, double epochSeconds,
                          std::shared_ptr<vaylo::AnalyticsManager> analytics);

    void sendLog(std::shared_ptr<vaylo::VayloLog> log) override;
    void pushLogsNow() override;

    std::int64_t records() const { return records_; }

private:
    // Writes the record, when it is a motion analysis.
    void write(const vaylo::VayloLog& log);

    const std::shared_ptr<Account> account_;
    const double epochSeconds_;
    const std::shared_ptr<vaylo::AnalyticsManager> analytics_;
    std::int64_t records_ = 0;
};

} // namespace host

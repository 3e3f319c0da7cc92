#pragma once

#include "VayloAnalytics/AnalyticsManager.hpp"
#include "host/Account.hpp"

#include <cstdint>
#include <memory>

namespace host {

// The analytics manager that the host hands the motion analysis: it writes
// each motion-analysis record to the account (kind "analysis") with its
// type, its period in scenario seconds and the size of its lists; the JSON
// form carries the record's own members from "analysis_type" on.
class MotionAnalysisAccount final : public vaylo::AnalyticsManager {
public:
    // `epochSeconds`: the world's time at scenario second 0.
    MotionAnalysisAccount(std::shared_ptr<Account> account, double epochSeconds);

    void sendLog(std::shared_ptr<vaylo::VayloLog> log) override;
    // Nothing to upload.
    void pushLogsNow() override {}

    std::int64_t records() const { return records_; }

private:
    const std::shared_ptr<Account> account_;
    const double epochSeconds_;
    std::int64_t records_ = 0;
};

} // namespace host

#pragma once

#include "VayloAnalytics/AnalyticsManager.hpp"

#include <memory>
#include <string>
#include <vector>

namespace vaylo::test {

// Records what reaches the analytics manager, in call order: each record as
// it was handed over, and "push" for each pushLogsNow().
class RecordingAnalyticsManager final : public AnalyticsManager {
public:
    void sendLog(std::shared_ptr<VayloLog> log) override {
        calls.emplace_back("send");
        logs.push_back(std::move(log));
    }
    void pushLogsNow() override { calls.emplace_back("push"); }

    std::vector<std::shared_ptr<VayloLog>> logs;
    std::vector<std::string> calls;
};

} // namespace vaylo::test

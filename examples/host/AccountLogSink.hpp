#pragma once

#include "OrvaneCommon/GlobalLogger.hpp"
#include "host/Account.hpp"

#include <cstddef>
#include <memory>

namespace host {

// Puts the kit's own log lines into the account, so that they read in order
// with what the host saw: the lines at `shownLevel` and above as kind "log",
// and, whatever their level, the analytics side's refusals as kind
// "analytics", with the kit's own words:
//  - "settings refused: " and the analytics updater's line, for a settings
//    document it cannot decode (the manager keeps the settings it had);
//  - "dropped a record: " and the analytics manager's line, for a record
//    dropped because an opt-in its kind needs is refused or because the
//    server's settings disable its kind.
// The kit writes those at debug level: they reach the sink only when the
// logger's minimum level lets debug lines through.
//
// Threads: the kit logs from the thread that drives the world.
class AccountLogSink final : public orvane::LogSink {
public:
    // The analytics side's sources and the functions that write its refusals.
    static constexpr const char* kManagerSource = "analytics/VayloAnalytics/VayloAnalyticsManager";
    static constexpr const char* kUpdaterSource = "analytics/VayloAnalytics/model/AnalyticsSdkUpdaters";

    AccountLogSink(std::shared_ptr<Account> account, orvane::LogLevel shownLevel)
        : account_(std::move(account)), shownLevel_(shownLevel) {}
    void write(const orvane::LogEntry& entry) override;

    std::size_t recordsDropped() const { return recordsDropped_; }
    std::size_t settingsRefused() const { return settingsRefused_; }

private:
    // Writes the line when it is one of the analytics side's refusals.
    bool wroteAnalyticsRefusal(const orvane::LogEntry& entry);

    const std::shared_ptr<Account> account_;
    const orvane::LogLevel shownLevel_;
    std::size_t recordsDropped_ = 0;
    std::size_t settingsRefused_ = 0;
};

} // namespace host

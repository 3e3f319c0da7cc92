#pragma once

#include "OrvaneCommon/GlobalLogger.hpp"
#include "host/Account.hpp"
#include "host/AccountLogSink.hpp"

#include <memory>

namespace host {

// For its life, the kit's log lines at `minimumLevel` and above go to the
// account's sink (an AccountLogSink showing the lines at `shownLevel` and
// above, and the analytics side's refusals); destroying it puts back the sink
// and the level the logger had before.
// Threads: build and destroy it on one thread; only one may live at a time.
class KitLogRedirect {
public:
    // REQUIRES: account is not null.
    KitLogRedirect(std::shared_ptr<Account> account, orvane::LogLevel minimumLevel, orvane::LogLevel shownLevel);
    ~KitLogRedirect();
    KitLogRedirect(const KitLogRedirect&) = delete;
    KitLogRedirect& operator=(const KitLogRedirect&) = delete;

    const std::shared_ptr<AccountLogSink>& sink() const { return sink_; }

private:
    const std::shared_ptr<orvane::LogSink> previousSink_;
    const orvane::LogLevel previousLevel_;
    const std::shared_ptr<AccountLogSink> sink_;
};

} // namespace host

#pragma once

#include "OrvaneCommon/GlobalLogger.hpp"
#include "host/Account.hpp"

#include <memory>

namespace host {

// For its life, the kit's log lines at `minimumLevel` and above go to the
// account (through an AccountLogSink); destroying it puts back the sink and
// the level the logger had before.
// Threads: build and destroy it on one thread; only one may live at a time.
class KitLogRedirect {
public:
    // REQUIRES: account is not null.
    KitLogRedirect(std::shared_ptr<Account> account, orvane::LogLevel minimumLevel);
    ~KitLogRedirect();
    KitLogRedirect(const KitLogRedirect&) = delete;
    KitLogRedirect& operator=(const KitLogRedirect&) = delete;

private:
    const std::shared_ptr<orvane::LogSink> previousSink_;
    const orvane::LogLevel previousLevel_;
};

} // namespace host

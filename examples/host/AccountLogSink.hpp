#pragma once

#include "OrvaneCommon/GlobalLogger.hpp"
#include "host/Account.hpp"

#include <memory>

namespace host {

// Puts the kit's own log lines into the account (kind "log"), so that they
// read in order with what the host saw.
// Threads: the kit logs from the thread that drives the world.
class AccountLogSink final : public orvane::LogSink {
public:
    explicit AccountLogSink(std::shared_ptr<Account> account) : account_(std::move(account)) {}
    void write(const orvane::LogEntry& entry) override;

private:
    const std::shared_ptr<Account> account_;
};

} // namespace host

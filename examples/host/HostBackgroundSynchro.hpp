#pragma once

#include "OrvaneCommon/DispatchQueue.hpp"
#include "OrvaneCommon/ParameterBackgroundSynchro.hpp"
#include "host/Account.hpp"

#include <memory>

namespace host {

// The host's work before a background ranging period (fetching fresh
// settings, say): it takes `duration` seconds on the platform's clock, then
// calls the completion on the host's own queue. Destroying it drops a
// completion not yet given.
// Threads: not thread-safe; in the simulated world the kit calls it on the
// thread that drives the world, where the completion also runs.
class HostBackgroundSynchro final : public orvane::ParameterBackgroundSynchro {
public:
    // REQUIRES: account is not null; duration >= 0.
    HostBackgroundSynchro(double duration, std::shared_ptr<Account> account);

    void launchBackgroundSynchro(std::function<void()> completion) override;

private:
    const double duration_;
    const std::shared_ptr<Account> account_;
    const std::shared_ptr<orvane::DispatchQueue> queue_;
};

} // namespace host

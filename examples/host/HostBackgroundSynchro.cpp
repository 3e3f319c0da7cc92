/*
 * Logs the start of a synchro to the account, then after `duration_` seconds on the host's own
 * queue logs "done" and calls the kit's completion.
 */
#include "host/HostBackgroundSynchro.hpp"

#include "OrvaneCommon/NumberUtils.hpp"

namespace host {

HostBackgroundSynchro::HostBackgroundSynchro(double duration, std::shared_ptr<Account> account)
    : duration_(duration), account_(std::move(account)), queue_(orvane::DispatchQueue::create("host.synchro")) {}

void HostBackgroundSynchro::launchBackgroundSynchro(std::function<void()> completion) {
    account_->record("synchro",
                     "started: the host refreshes its settings (" + orvane::NumberUtils::doubleText(duration_) + " s)",
                     [&] {
                         return Account::Fields{{"action", "started"}};
                     });
    // The delayed task holds its own copy of the account pointer, so the record can still be
    // written when the task runs. An empty completion writes only the record.
    auto account = account_;
    queue_->asyncAfter(duration_, [account, completion = std::move(completion)] {
        account->record("synchro", "done", [&] { return Account::Fields{{"action", "done"}}; });
        if (completion) completion();
    });
}

} // namespace host

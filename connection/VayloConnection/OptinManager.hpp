#pragma once

#include "VayloConnection/Optin.hpp"
#include "VayloConnection/OptinDelegate.hpp"
#include "platform/KeyValueStore.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace vaylo {

// The user's opt-in answers and the host's upload permission. The kit does
// not ask the user: the host gathers the answers its own way and sets them
// here; they are kept in the key-value store, so they hold across launches.
//
// Waiting: while the manager is configured to wait (the default) and some
// opt-in has no answer yet, isWaitingForOptins() is true. Every wait that
// ends (the last answer is set, or the host configures it not to wait) calls
// the registered delegate's onAllOptinsGiven() once, whichever threads make
// the changes, on the thread of the host's call that ended it, after its
// answer is stored and under no lock of the kit. A wait begun in the store
// (an answer removed from it, or the store cleared) is seen by the next
// change made through the manager, and its end calls the delegate as well.
// The store is read and written under no lock of the kit: its warning
// handler may run on the host's thread.
//
// Kept keys (of the given store): keyOptinUserData, keyOptinDeviceStatus
// (Booleans) and keySendingAuthorized (a Boolean; true when absent).
//
// Thread-safe.
class OptinManager {
public:
    static constexpr const char* keyOptinUserData = "vaylo.optin.userData";
    static constexpr const char* keyOptinDeviceStatus = "vaylo.optin.deviceStatus";
    static constexpr const char* keySendingAuthorized = "vaylo.sendingAuthorized";

    // REQUIRES: `store` is not null.
    OptinManager(std::shared_ptr<platform::KeyValueStore> store, bool waitForOptins = true);

    // The one delegate, held weakly; a new registration replaces it.
    void registerOptinDelegate(const std::shared_ptr<OptinDelegate>& delegate);

    // The host's answer for `optin`; false while there is none.
    bool isOptinAccepted(Optin optin) const;
    // The host's upload permission; true until the host sets it.
    bool isSendingAuthorized() const;
    bool isWaitingForOptins() const;

    // Host: the user's answer for `optin`, kept.
    void setOptinAccepted(Optin optin, bool accepted);
    // Host: whether records may be uploaded, kept.
    void setSendingAuthorized(bool authorized);
    // Host (through the configuration): whether to wait for the answers.
    void setWaitForOptins(bool wait);

private:
    bool hasAnswer(Optin optin) const;
    // What a change does to the state the manager holds.
    struct Change {
        std::optional<Optin> optin; // whose answer is stored
        bool accepted = false;      // the answer stored
        std::optional<bool> wait;   // the wait configured
    };
    // Applies `change`: looks at the store first (a wait may have begun
    // there), decides under the lock whether a wait ended, stores the answer,
    // then calls the delegate when one did.
    void changeState(const Change& change);
    // Whether the state held under mutex_ waits, and whether that ends a
    // wait held until now; updates waiting_. Called with mutex_ held.
    bool holdWaitingEnds();

    const std::shared_ptr<platform::KeyValueStore> store_;
    // The wait configured; written under mutex_.
    std::atomic<bool> waitForOptins_;
    // Locked within sections only (platform::SectionLock), for short work:
    // nothing of the host's (the store, the delegate) runs under it.
    std::mutex mutex_;
    // The state the manager holds, guarded by mutex_: whether each opt-in has
    // an answer (indexed by Optin), as the manager's own changes and its
    // looks at the store found it, and whether it waits. A key's version
    // moves when a store of it through the manager begins or ends and when a
    // look at it is kept; a look is kept only when the version did not move
    // while it read and no store of the key is under way (storing_), so that
    // what it found is never older than what is held. Nothing is held until
    // the first change looks at the store: the store is not read before, and
    // that first look begins a wait or finds none, but ends none.
    bool answered_[2] = {false, false};
    bool waiting_ = false;
    std::uint64_t versions_[2] = {0, 0};
    int storing_[2] = {0, 0};
    std::weak_ptr<OptinDelegate> delegate_;
};

} // namespace vaylo

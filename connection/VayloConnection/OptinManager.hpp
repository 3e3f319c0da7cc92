#pragma once

#include "VayloConnection/Optin.hpp"
#include "VayloConnection/OptinDelegate.hpp"
#include "platform/KeyValueStore.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace vaylo {

// The user's opt-in answers and the host's upload permission. The kit does
// not ask the user: the host gathers the answers its own way and sets them
// here; they are kept in the key-value store, so they hold across launches.
//
// Waiting: while the manager is configured to wait (the default) and some
// opt-in has no answer yet, isWaitingForOptins() is true. When the wait ends
// (the last answer is set, or the host configures it not to wait) the
// registered delegate's onAllOptinsGiven() is called once, on the thread of
// the host's call, under no lock of the kit. The store is read and written
// under no lock either: its warning handler may run on the host's thread.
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
    // Runs `change`, then calls the delegate when it ended a wait.
    void changeState(const std::function<void()>& change);

    const std::shared_ptr<platform::KeyValueStore> store_;
    std::atomic<bool> waitForOptins_;
    // Whether the end of the last wait seen has called the delegate.
    std::atomic<bool> endCalled_{false};
    // Locked within sections only (platform::SectionLock), for the delegate's
    // pointer alone.
    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::weak_ptr<OptinDelegate> delegate_;
};

} // namespace vaylo

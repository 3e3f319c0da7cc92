/*
 * Keeps opt-in answers in a key-value store and detects when a wait for them ends, so the delegate
 * hears once per ended wait. Getters read the store directly. Answer and wait changes go through
 * changeState: it copies the versions under the lock, reads the store outside it, keeps what it
 * read only if nothing moved meanwhile, then applies the change. It compares waiting before and
 * after through holdWaitingEnds, writes the answer outside the lock, and calls the delegate last.
 * setSendingAuthorized writes the store directly and leaves the wait state alone.
 */
#include "VayloConnection/OptinManager.hpp"

#include "platform/ForkSafeMutex.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vaylo {
namespace {

// Listed in enum order, so indexOf() maps these to array slots 0 and 1.
constexpr Optin kOptins[] = {Optin::userData, Optin::deviceStatus};

std::size_t indexOf(Optin optin) {
    return static_cast<std::size_t>(optin);
}

const char* keyOf(Optin optin) {
    return optin == Optin::userData ? OptinManager::keyOptinUserData : OptinManager::keyOptinDeviceStatus;
}

std::optional<bool> storedBoolean(const platform::KeyValueStore& store, const char* key) {
    const auto value = store.get(key);
    if (!value) return std::nullopt;
    if (const bool* b = std::get_if<bool>(&*value)) return *b;
    return std::nullopt;
}

} // namespace

OptinManager::OptinManager(std::shared_ptr<platform::KeyValueStore> store, bool waitForOptins)
    : store_(std::move(store)), waitForOptins_(waitForOptins) {}

void OptinManager::registerOptinDelegate(const std::shared_ptr<OptinDelegate>& delegate) {
    platform::SectionLock lock(mutex_);
    delegate_ = delegate;
}

bool OptinManager::isOptinAccepted(Optin optin) const {
    // An absent or non-Boolean value reads as not accepted.
    return storedBoolean(*store_, keyOf(optin)).value_or(false);
}

bool OptinManager::isSendingAuthorized() const {
    // An absent or non-Boolean value reads as authorized.
    return storedBoolean(*store_, keySendingAuthorized).value_or(true);
}

bool OptinManager::hasAnswer(Optin optin) const {
    return storedBoolean(*store_, keyOf(optin)).has_value();
}

bool OptinManager::isWaitingForOptins() const {
    // Reads the store, not answered_, so it can see a removed answer before any change does.
    return waitForOptins_.load() && !(hasAnswer(Optin::userData) && hasAnswer(Optin::deviceStatus));
}

void OptinManager::setOptinAccepted(Optin optin, bool accepted) {
    changeState({.optin = optin, .accepted = accepted, .wait = std::nullopt});
}

void OptinManager::setSendingAuthorized(bool authorized) {
    store_->set(keySendingAuthorized, authorized);
}

void OptinManager::setWaitForOptins(bool wait) {
    changeState({.optin = std::nullopt, .accepted = false, .wait = wait});
}

bool OptinManager::holdWaitingEnds() {
    // Uses the held answers, not the store.
    const bool waiting = waitForOptins_.load() && !(answered_[0] && answered_[1]);
    // True only on a waiting-to-not-waiting step; because waiting_ is updated, a second call right
    // after answers false.
    const bool ended = waiting_ && !waiting;
    waiting_ = waiting;
    return ended;
}

void OptinManager::changeState(const Change& change) {
    // The store may have changed outside the manager (an answer removed, the
    // store cleared): look at it before the change, under no lock.
    std::uint64_t versions[2];
    {
        platform::SectionLock lock(mutex_);
        std::copy(std::begin(versions_), std::end(versions_), versions);
    }
    bool stored[2];
    for (const Optin optin : kOptins) stored[indexOf(optin)] = hasAnswer(optin);

    std::shared_ptr<OptinDelegate> delegate;
    {
        platform::SectionLock lock(mutex_);
        for (std::size_t i = 0; i < 2; ++i) {
            // A moved version or a write in flight means this look may be older than what is held,
            // so that key's look is dropped.
            if (versions_[i] != versions[i] || storing_[i] != 0) continue; // older than what is held
            answered_[i] = stored[i];
            ++versions_[i];
        }
        // Catches an end caused by the look itself, before the change is applied.
        bool ended = holdWaitingEnds();
        if (change.optin) {
            const auto i = indexOf(*change.optin);
            answered_[i] = true;
            ++versions_[i];
            // The in-flight count makes concurrent looks skip this key until the write below
            // finishes.
            ++storing_[i];
        }
        if (change.wait) waitForOptins_.store(*change.wait);
        ended = holdWaitingEnds() || ended;
        // Locked under mutex_ but called only after every lock is released.
        if (ended) delegate = delegate_.lock();
    }
    if (change.optin) {
        store_->set(keyOf(*change.optin), change.accepted);
        const auto i = indexOf(*change.optin);
        platform::SectionLock lock(mutex_);
        --storing_[i];
        // Moving the version again discards any look that overlapped this write.
        ++versions_[i];
    }
    if (delegate) delegate->onAllOptinsGiven();
}

} // namespace vaylo

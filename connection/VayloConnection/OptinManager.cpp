#include "VayloConnection/OptinManager.hpp"

#include "platform/ForkSafeMutex.hpp"

#include <utility>

namespace vaylo {
namespace {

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
    return storedBoolean(*store_, keyOf(optin)).value_or(false);
}

bool OptinManager::isSendingAuthorized() const {
    return storedBoolean(*store_, keySendingAuthorized).value_or(true);
}

bool OptinManager::hasAnswer(Optin optin) const {
    return storedBoolean(*store_, keyOf(optin)).has_value();
}

bool OptinManager::isWaitingForOptins() const {
    return waitForOptins_.load() && !(hasAnswer(Optin::userData) && hasAnswer(Optin::deviceStatus));
}

void OptinManager::setOptinAccepted(Optin optin, bool accepted) {
    changeState([&] { store_->set(keyOf(optin), accepted); });
}

void OptinManager::setSendingAuthorized(bool authorized) {
    store_->set(keySendingAuthorized, authorized);
}

void OptinManager::setWaitForOptins(bool wait) {
    changeState([&] { waitForOptins_.store(wait); });
}

void OptinManager::changeState(const std::function<void()>& change) {
    // The store is read and written under no lock: its warning handler is
    // the host's.
    const bool wasWaiting = isWaitingForOptins();
    change();
    if (isWaitingForOptins()) {
        // A wait is on: its end will call the delegate.
        endCalled_.store(false);
        return;
    }
    // Changes made at once may each see the same wait end: the first calls
    // the delegate.
    if (!wasWaiting || endCalled_.exchange(true)) return;
    std::shared_ptr<OptinDelegate> delegate;
    {
        platform::SectionLock lock(mutex_);
        delegate = delegate_.lock();
    }
    if (delegate) delegate->onAllOptinsGiven();
}

} // namespace vaylo

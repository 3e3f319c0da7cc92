/*
 * Provides in-memory stores for the simulated world. Each MemoryKeyValueStore keeps a sorted map
 * under its own mutex. MemoryKeyValueStores hands out one shared store per name, creating it on
 * the first request, and every store it builds gets its warning handler. synchronize() only counts
 * calls and answers the scripted result, so a test can check both the calls and the handling of a
 * failure.
 */
#include "platform/MemoryKeyValueStores.hpp"

namespace platform {

MemoryKeyValueStore::MemoryKeyValueStore(StoreWarning warn)
    : warn_(warn ? std::move(warn) : StoreWarning(warnOnStandardError)) {}

std::optional<KeyValue> MemoryKeyValueStore::get(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool MemoryKeyValueStore::set(const std::string& key, KeyValue value) {
    // The refusal is worked out before locking, and on refusal the map is left untouched.
    if (auto refusal = refusalOf(key, value); !refusal.empty()) {
        warn_(refusal); // outside the lock: the handler may call the store
        return false;
    }
    std::lock_guard lock(mutex_);
    // Replaces an earlier value of any type under the same key.
    values_.insert_or_assign(key, std::move(value));
    return true;
}

void MemoryKeyValueStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    values_.erase(key);
}

void MemoryKeyValueStore::removeAll() {
    std::lock_guard lock(mutex_);
    values_.clear();
}

std::vector<std::string> MemoryKeyValueStore::keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    // The keys come out in the map's ascending key order.
    for (const auto& entry : values_) keys.push_back(entry.first);
    return keys;
}

bool MemoryKeyValueStore::synchronize() {
    std::lock_guard lock(mutex_);
    // A call is counted even when it is scripted to fail.
    ++synchronizeCount_;
    return !failsToSynchronize_;
}

void MemoryKeyValueStore::setFailsToSynchronize(bool fails) {
    std::lock_guard lock(mutex_);
    failsToSynchronize_ = fails;
}

std::size_t MemoryKeyValueStore::synchronizeCount() const {
    std::lock_guard lock(mutex_);
    return synchronizeCount_;
}

// warn_ may stay empty here; each store substitutes standard error itself.
MemoryKeyValueStores::MemoryKeyValueStores(StoreWarning warn) : warn_(std::move(warn)) {}

std::shared_ptr<MemoryKeyValueStore> MemoryKeyValueStores::standardStore() {
    std::lock_guard lock(mutex_);
    if (!standard_) standard_ = std::make_shared<MemoryKeyValueStore>(warn_);
    return standard_;
}

std::shared_ptr<MemoryKeyValueStore> MemoryKeyValueStores::suiteStore(const std::string& name) {
    std::lock_guard lock(mutex_);
    // operator[] inserts an empty pointer for a new name, which is filled below under the same
    // lock, so concurrent first calls get the same store.
    auto& store = suites_[name];
    if (!store) store = std::make_shared<MemoryKeyValueStore>(warn_);
    return store;
}

} // namespace platform

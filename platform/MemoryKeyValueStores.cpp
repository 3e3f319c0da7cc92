#include "platform/MemoryKeyValueStores.hpp"

namespace platform {

std::optional<KeyValue> MemoryKeyValueStore::get(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void MemoryKeyValueStore::set(const std::string& key, KeyValue value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(key, std::move(value));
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
    for (const auto& entry : values_) keys.push_back(entry.first);
    return keys;
}

bool MemoryKeyValueStore::synchronize() {
    std::lock_guard lock(mutex_);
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

std::shared_ptr<MemoryKeyValueStore> MemoryKeyValueStores::standardStore() {
    std::lock_guard lock(mutex_);
    if (!standard_) standard_ = std::make_shared<MemoryKeyValueStore>();
    return standard_;
}

std::shared_ptr<MemoryKeyValueStore> MemoryKeyValueStores::suiteStore(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto& store = suites_[name];
    if (!store) store = std::make_shared<MemoryKeyValueStore>();
    return store;
}

} // namespace platform

#pragma once

#include "platform/KeyValueStore.hpp"

#include <map>
#include <mutex>

namespace platform {

// A key-value store held in memory. synchronize() always succeeds unless a
// script makes it fail.
class MemoryKeyValueStore final : public KeyValueStore {
public:
    // Warnings go to `warn`, or to standard error when it is empty.
    explicit MemoryKeyValueStore(StoreWarning warn = {});

    std::optional<KeyValue> get(const std::string& key) const override;
    bool set(const std::string& key, KeyValue value) override;
    void remove(const std::string& key) override;
    void removeAll() override;
    std::vector<std::string> keys() const override;
    bool synchronize() override;

    // Scripting: make later synchronize() calls fail (a full disk).
    void setFailsToSynchronize(bool fails);
    std::size_t synchronizeCount() const;

private:
    const StoreWarning warn_;
    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::map<std::string, KeyValue> values_;
    bool failsToSynchronize_ = false;
    std::size_t synchronizeCount_ = 0;
};

// The standard store and the named suites of the simulated world.
class MemoryKeyValueStores final : public KeyValueStores {
public:
    // Each store's warnings go to `warn`, or to standard error.
    explicit MemoryKeyValueStores(StoreWarning warn = {});

    std::shared_ptr<KeyValueStore> standard() override { return standardStore(); }
    std::shared_ptr<KeyValueStore> suite(const std::string& name) override { return suiteStore(name); }

    std::shared_ptr<MemoryKeyValueStore> standardStore();
    std::shared_ptr<MemoryKeyValueStore> suiteStore(const std::string& name);

private:
    const StoreWarning warn_;
    std::mutex mutex_;
    // Guarded by mutex_.
    std::shared_ptr<MemoryKeyValueStore> standard_;
    std::map<std::string, std::shared_ptr<MemoryKeyValueStore>> suites_;
};

} // namespace platform

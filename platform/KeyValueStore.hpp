#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

using Bytes = std::vector<std::uint8_t>;

// One stored value. Booleans stay Booleans: a Boolean is never read back as an
// integer and an integer never as a Boolean.
using KeyValue = std::variant<bool, std::int64_t, double, std::string, Bytes, std::vector<std::string>>;

// A persistent key-value store (the standard store or a named suite).
// Thread-safe: every operation may be called from any thread.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    // The value under `key`, or none.
    virtual std::optional<KeyValue> get(const std::string& key) const = 0;
    virtual void set(const std::string& key, KeyValue value) = 0;
    virtual void remove(const std::string& key) = 0;
    // Removes every key of this store.
    virtual void removeAll() = 0;
    virtual std::vector<std::string> keys() const = 0;
    // Writes what changed to stable storage. Answers false when that failed;
    // the values stay readable in memory either way.
    virtual bool synchronize() = 0;
};

// The standard store and named suites. The same name always answers the same
// store object for the life of the installed platform.
class KeyValueStores {
public:
    virtual ~KeyValueStores() = default;
    virtual std::shared_ptr<KeyValueStore> standard() = 0;
    virtual std::shared_ptr<KeyValueStore> suite(const std::string& name) = 0;
};

} // namespace platform

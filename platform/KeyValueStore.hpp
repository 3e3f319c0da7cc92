#pragma once

#include <cstdint>
#include <functional>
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

// Receives a store's warnings (a value refused, a file that cannot be read or
// written). Called with none of the store's locks held: it may call back into
// the store, or end the process.
using StoreWarning = std::function<void(const std::string& message)>;

// Writes `message` to standard error as one line: the warning of a store
// given none.
void warnOnStandardError(const std::string& message);

// A persistent key-value store (the standard store or a named suite).
//
// What a store holds, every store alike: keys and texts (a text, each text
// of a list of texts) are valid UTF-8 holding no NUL character
// (platform::isStorableText). set() refuses anything else with one warning,
// keeps the old value and answers false, so nothing is ever stored changed
// (a Latin-1 "caf\xE9" is not kept as "caf", a text is not cut at a NUL).
//
// A store may hold entries it has no KeyValue for (arrays, dictionaries or
// dates that another part of the application wrote): keys() lists them,
// get() answers none for them, set() replaces them, remove() and removeAll()
// delete them, and they are otherwise kept as they are.
//
// Thread-safe: every operation may be called from any thread.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    // The value under `key`, or none.
    virtual std::optional<KeyValue> get(const std::string& key) const = 0;
    // Stores `value` under `key`; false, with one warning, when the key or a
    // text of the value is not a storable text (the old value stays).
    virtual bool set(const std::string& key, KeyValue value) = 0;
    virtual void remove(const std::string& key) = 0;
    // Removes every key of this store.
    virtual void removeAll() = 0;
    virtual std::vector<std::string> keys() const = 0;
    // Writes what changed to stable storage. Answers false when that failed;
    // the values stay readable in memory either way.
    virtual bool synchronize() = 0;
};

// Why set(`key`, `value`) must be refused, as the warning says it; empty
// when the entry may be stored. Every store applies it.
std::string refusalOf(const std::string& key, const KeyValue& value);

// The standard store and named suites. The same name always answers the same
// store object for the life of the installed platform.
class KeyValueStores {
public:
    virtual ~KeyValueStores() = default;
    virtual std::shared_ptr<KeyValueStore> standard() = 0;
    virtual std::shared_ptr<KeyValueStore> suite(const std::string& name) = 0;
};

} // namespace platform

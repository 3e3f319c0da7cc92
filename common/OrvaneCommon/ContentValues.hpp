#pragma once

#include "OrvaneCommon/SQLiteValue.hpp"

#include <concepts>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

// The column values of one INSERT or UPDATE, in the order they were put.
// Putting a key again replaces its value and keeps its first position.
// Keys are column names from the caller's constants; values are bound, never
// written into SQL text.
// Not thread-safe: build and use one from a single thread at a time.
class ContentValues {
public:
    using Entry = std::pair<std::string, SQLiteValue>;

    void put(const std::string& key, double value);
    void put(const std::string& key, std::string value);
    // Without this overload a string literal would convert to bool.
    void put(const std::string& key, const char* value);
    // Stored as the integer 0 or 1.
    void put(const std::string& key, bool value);
    // Every integer type other than bool, stored as a 64-bit integer.
    // REQUIRES: the value fits in std::int64_t.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    void put(const std::string& key, T value) { set(key, SQLiteValue{static_cast<std::int64_t>(value)}); }
    void putNull(const std::string& key);

    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.empty(); }

private:
    void set(const std::string& key, SQLiteValue value);

    std::vector<Entry> entries_;
};

} // namespace orvane

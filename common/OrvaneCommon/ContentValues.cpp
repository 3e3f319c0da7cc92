/*
 * Builds an ordered list of column-value pairs; every put overload converts its value to an
 * SQLiteValue and goes through set().
 */
#include "OrvaneCommon/ContentValues.hpp"

#include <algorithm>

namespace orvane {

void ContentValues::put(const std::string& key, double value) {
    set(key, SQLiteValue{value});
}

void ContentValues::put(const std::string& key, std::string value) {
    set(key, SQLiteValue{std::move(value)});
}

void ContentValues::put(const std::string& key, const char* value) {
    // A null C string is stored as SQL NULL instead of being read.
    if (value == nullptr) {
        putNull(key);
        return;
    }
    set(key, SQLiteValue{std::string(value)});
}

void ContentValues::put(const std::string& key, bool value) {
    set(key, SQLiteValue{std::int64_t{value ? 1 : 0}});
}

void ContentValues::putNull(const std::string& key) {
    set(key, SQLiteValue{});
}

void ContentValues::set(const std::string& key, SQLiteValue value) {
    // Linear scan with exact, case-sensitive key comparison, so "Name" and "name" are separate
    // columns.
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.first == key; });
    if (it != entries_.end()) {
        it->second = std::move(value);
    } else {
        entries_.emplace_back(key, std::move(value));
    }
}

} // namespace orvane

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvane {

// A count-limited store of objects that drops its least recently used entry
// when a put goes over the limit; a get or a put makes its entry the most
// recently used. Keys and values are object pointers (shared_ptr): a null key
// or value is never stored. `length` counts the puts of a key that held
// nothing at that moment and never decreases (neither eviction nor
// clearCache() lowers it). Thread-safe: every operation takes the store's own
// lock, and none calls out while holding it except to `Hash` and `Equal`: the
// keys and values a put or clearCache() drops are released after it.
template <typename Key, typename Value, typename Hash = std::hash<Key>, typename Equal = std::equal_to<Key>>
class LRUCache {
public:
    // What puts dropped (a replaced value comes with an empty key), for a
    // caller that releases it after a lock of its own. A caller that clears
    // it after each use keeps its capacity: a put then allocates nothing for
    // what it drops.
    using Dropped = std::vector<std::pair<Key, Value>>;

    // REQUIRES: cacheSize >= 1 (0 is read as 1).
    explicit LRUCache(std::int64_t cacheSize) : cacheSize_(cacheSize < 1 ? 1 : static_cast<std::size_t>(cacheSize)) {
        index_.reserve(cacheSize_ + 1);
    }

    LRUCache(const LRUCache&) = delete;
    LRUCache& operator=(const LRUCache&) = delete;

    std::int64_t getLength() const {
        std::lock_guard lock(mutex_);
        return length_;
    }
    void setLength(std::int64_t length) {
        std::lock_guard lock(mutex_);
        length_ = length;
    }
    std::int64_t cacheSize() const { return static_cast<std::int64_t>(cacheSize_); }

    // The value stored under `key`, or null (also for a null key).
    Value get(const Key& key) {
        if (!key) return Value();
        std::lock_guard lock(mutex_);
        const auto found = index_.find(key);
        if (found == index_.end()) return Value();
        entries_.splice(entries_.begin(), entries_, found->second);
        return found->second->second;
    }

    // get(), leaving the order of use as it is.
    Value peek(const Key& key) const {
        if (!key) return Value();
        std::lock_guard lock(mutex_);
        const auto found = index_.find(key);
        return found == index_.end() ? Value() : found->second->second;
    }

    // Stores `obj` under `key`, replacing what was there; `length` grows when
    // nothing was. Nothing happens for a null key or value.
    void put(const Key& key, Value obj) {
        Dropped dropped; // released after the lock
        put(key, std::move(obj), dropped);
    }

    // put(), adding to `dropped` the value it replaces (none when `obj` is
    // the value stored) or the entry it evicts.
    void put(const Key& key, Value obj, Dropped& dropped) {
        if (!key || !obj) return;
        std::lock_guard lock(mutex_);
        const auto found = index_.find(key);
        if (found == index_.end()) {
            insertLocked(key, std::move(obj), dropped);
            return;
        }
        replaceLocked(found->second, std::move(obj), dropped);
    }

    // put(), only while `key` holds `expected` (null: nothing). Otherwise
    // nothing is stored, `expected` becomes what the key holds and its former
    // value goes to `dropped`. Answers whether `obj` was stored; a null key or
    // value stores nothing and answers false, leaving `expected` as it is.
    bool putIfHolding(const Key& key, Value& expected, const Value& obj, Dropped& dropped) {
        if (!key || !obj) return false;
        std::lock_guard lock(mutex_);
        const auto found = index_.find(key);
        if (found == index_.end()) {
            if (expected) {
                dropped.emplace_back(Key(), std::exchange(expected, Value()));
                return false;
            }
            insertLocked(key, obj, dropped);
            return true;
        }
        if (found->second->second != expected) {
            dropped.emplace_back(Key(), std::exchange(expected, found->second->second));
            return false;
        }
        replaceLocked(found->second, obj, dropped);
        return true;
    }

    // Removes every entry; `length` is kept.
    void clearCache() {
        Entries dropped; // released after the lock
        std::lock_guard lock(mutex_);
        index_.clear();
        dropped.swap(entries_);
    }

    // How many entries are stored now.
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

private:
    using Entries = std::list<std::pair<Key, Value>>;

    // `obj` is copied only when it is stored (a Value or a const Value&).
    template <typename V>
    void insertLocked(const Key& key, V&& obj, Dropped& dropped) {
        ++length_;
        entries_.emplace_front(key, std::forward<V>(obj));
        index_.emplace(entries_.front().first, entries_.begin());
        if (entries_.size() <= cacheSize_) return;
        auto& evicted = entries_.back();
        index_.erase(evicted.first);
        dropped.emplace_back(std::move(evicted.first), std::move(evicted.second));
        entries_.pop_back();
    }

    template <typename V>
    void replaceLocked(typename Entries::iterator entry, V&& obj, Dropped& dropped) {
        if (entry->second != obj) dropped.emplace_back(Key(), std::exchange(entry->second, std::forward<V>(obj)));
        entries_.splice(entries_.begin(), entries_, entry);
    }

    const std::size_t cacheSize_;
    mutable std::mutex mutex_;
    Entries entries_;
    std::unordered_map<Key, typename Entries::iterator, Hash, Equal> index_;
    std::int64_t length_ = 0;
};

} // namespace orvane

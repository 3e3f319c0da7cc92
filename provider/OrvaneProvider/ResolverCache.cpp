/*
 * An LRU map made of a list (most recently used first) plus a hash index from key to list node.
 * Every access takes the mutex. Reads and writes splice the touched node to the front, and
 * eviction trims from the back. Entries that leave are moved into a local list, so their
 * destruction happens outside the lock.
 */
#include "OrvaneProvider/ResolverCache.hpp"

#include <iterator>

namespace orvane {

void ResolverCache::setName(std::string name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

std::string ResolverCache::getName() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void ResolverCache::setCountLimit(std::size_t limit) {
    // Declared before the lock, so it is destroyed after the lock is released, because locals are
    // destroyed in reverse order.
    Entries dropped;
    std::lock_guard lock(mutex_);
    countLimit_ = limit;
    evictOverLimit(dropped);
}

std::size_t ResolverCache::getCountLimit() const {
    std::lock_guard lock(mutex_);
    return countLimit_;
}

void ResolverCache::setTotalCostLimit(std::size_t limit) {
    std::lock_guard lock(mutex_);
    totalCostLimit_ = limit;
}

std::size_t ResolverCache::getTotalCostLimit() const {
    std::lock_guard lock(mutex_);
    return totalCostLimit_;
}

void ResolverCache::setEvictsObjectsWithDiscardedContent(bool value) {
    std::lock_guard lock(mutex_);
    evictsObjectsWithDiscardedContent_ = value;
}

bool ResolverCache::getEvictsObjectsWithDiscardedContent() const {
    std::lock_guard lock(mutex_);
    return evictsObjectsWithDiscardedContent_;
}

std::shared_ptr<PlaceCacheInfo> ResolverCache::object(const std::string& key) {
    std::lock_guard lock(mutex_);
    const auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    // Splicing relinks the node without invalidating the iterator stored in index_.
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->second;
}

void ResolverCache::setObject(const std::string& key, std::shared_ptr<PlaceCacheInfo> entry) {
    // Entries that leave the cache are destroyed after the lock is released.
    std::shared_ptr<PlaceCacheInfo> replaced;
    Entries dropped;
    {
        std::lock_guard lock(mutex_);
        const auto found = index_.find(key);
        if (found != index_.end()) {
            replaced = std::move(found->second->second);
            found->second->second = std::move(entry);
            entries_.splice(entries_.begin(), entries_, found->second);
        } else {
            // A new key goes in at the front, and the index stores that node's iterator.
            entries_.emplace_front(key, std::move(entry));
            index_.emplace(key, entries_.begin());
        }
        evictOverLimit(dropped);
    }
}

void ResolverCache::removeObject(const std::string& key) {
    // Declared before the lock, so the removed entry is destroyed after the lock is released.
    Entries dropped;
    std::lock_guard lock(mutex_);
    const auto found = index_.find(key);
    if (found == index_.end()) return;
    dropped.splice(dropped.begin(), entries_, found->second);
    index_.erase(found);
}

void ResolverCache::removeAllObjects() {
    Entries dropped;
    {
        std::lock_guard lock(mutex_);
        // The swap leaves entries_ empty and hands the old nodes to dropped, which is destroyed
        // after the scope's lock.
        dropped.swap(entries_);
        index_.clear();
    }
}

std::size_t ResolverCache::count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void ResolverCache::evictOverLimit(Entries& dropped) {
    // A limit of 0 means no limit, so nothing is evicted.
    if (countLimit_ == 0) return;
    while (entries_.size() > countLimit_) {
        // The index entry is erased while the back node still holds the key. Example: with a limit
        // of 2, a third entry drops the least recently used one.
        index_.erase(entries_.back().first);
        dropped.splice(dropped.begin(), entries_, std::prev(entries_.end()));
    }
}

} // namespace orvane

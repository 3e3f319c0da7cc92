#pragma once

#include "OrvaneProvider/model/PlaceCacheInfo.hpp"

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace orvane {

// The resolver's in-memory cache: place id to cache entry. Over its count
// limit it drops whole entries, least recently used first; a dropped entry is
// simply gone. Entries are stored without a cost, so the cost limit never
// applies; entries whose content is discarded would not be evicted (a
// PlaceCacheInfo never discards its content). Thread-safe; never calls out
// while it holds its lock.
class ResolverCache {
public:
    ResolverCache() = default;
    ResolverCache(const ResolverCache&) = delete;
    ResolverCache& operator=(const ResolverCache&) = delete;

    void setName(std::string name);
    std::string getName() const;
    // 0: no limit.
    void setCountLimit(std::size_t limit);
    std::size_t getCountLimit() const;
    void setTotalCostLimit(std::size_t limit);
    std::size_t getTotalCostLimit() const;
    void setEvictsObjectsWithDiscardedContent(bool value);
    bool getEvictsObjectsWithDiscardedContent() const;

    // The entry under `key` (now the most recently used), or null.
    std::shared_ptr<PlaceCacheInfo> object(const std::string& key);
    // Stores `entry` under `key` (replacing any), then drops the least
    // recently used entries while over the count limit.
    void setObject(const std::string& key, std::shared_ptr<PlaceCacheInfo> entry);
    // Drops the entry under `key`, if any.
    void removeObject(const std::string& key);
    void removeAllObjects();
    std::size_t count() const;

private:
    using Entries = std::list<std::pair<std::string, std::shared_ptr<PlaceCacheInfo>>>;

    // Moves the entries over the count limit into `dropped`.
    void evictOverLimit(Entries& dropped);

    mutable std::mutex mutex_;
    // Guarded by mutex_. Most recently used first.
    std::string name_;
    std::size_t countLimit_ = 0;
    std::size_t totalCostLimit_ = 0;
    bool evictsObjectsWithDiscardedContent_ = true;
    Entries entries_;
    std::unordered_map<std::string, Entries::iterator> index_;
};

} // namespace orvane

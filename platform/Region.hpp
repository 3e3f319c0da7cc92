#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

// A region the platform can watch, known by its identifier. Subclasses:
// BeaconRegion, CircularRegion; "is it a beacon region" is a
// std::dynamic_pointer_cast<const BeaconRegion>.
//
// The platform keeps at most one region per identifier. Regions handed to the
// location service are copied by it, so changing a region afterwards changes
// nothing the service keeps. Not thread-safe to mutate; a region the service
// hands out (RegionPtr) is immutable.
class Region {
public:
    explicit Region(std::string identifier) : identifier_(std::move(identifier)) {}
    virtual ~Region() = default;

    const std::string& identifier() const { return identifier_; }

    // Whether entering / leaving the region is reported (both true by default).
    bool notifyOnEntry() const { return notifyOnEntry_; }
    void setNotifyOnEntry(bool notify) { notifyOnEntry_ = notify; }
    bool notifyOnExit() const { return notifyOnExit_; }
    void setNotifyOnExit(bool notify) { notifyOnExit_ = notify; }

    // A copy of the same dynamic type.
    virtual std::shared_ptr<Region> clone() const = 0;

    // Same dynamic type, identifier, flags and geometry.
    virtual bool isEqual(const Region& other) const;

    // A short text for logs.
    virtual std::string description() const;

protected:
    Region(const Region&) = default;
    Region& operator=(const Region&) = default;

private:
    std::string identifier_;
    bool notifyOnEntry_ = true;
    bool notifyOnExit_ = true;
};

using RegionPtr = std::shared_ptr<const Region>;

inline bool operator==(const Region& a, const Region& b) {
    return a.isEqual(b);
}

// Hashing and equality by value for sets of region pointers
// (std::unordered_set<RegionPtr, RegionPtrHash, RegionPtrEqual>). Two null
// pointers are equal; the hash is the identifier's.
struct RegionPtrHash {
    std::size_t operator()(const RegionPtr& region) const noexcept;
};
struct RegionPtrEqual {
    bool operator()(const RegionPtr& a, const RegionPtr& b) const noexcept;
};

} // namespace platform

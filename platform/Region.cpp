/*
 * Base behaviour for regions: equality by value over dynamic type, identifier and notify flags,
 * and the functors that hash and compare region pointers by value for unordered sets.
 */
#include "platform/Region.hpp"

#include <functional>
#include <typeinfo>

namespace platform {

bool Region::isEqual(const Region& other) const {
    return typeid(*this) == typeid(other) && identifier_ == other.identifier_ &&
           notifyOnEntry_ == other.notifyOnEntry_ && notifyOnExit_ == other.notifyOnExit_;
}

std::string Region::description() const {
    return "Region(" + identifier_ + ")";
}

// Equal regions share an identifier, so hashing only the identifier agrees with RegionPtrEqual.
std::size_t RegionPtrHash::operator()(const RegionPtr& region) const noexcept {
    return region ? std::hash<std::string>{}(region->identifier()) : 0;
}

bool RegionPtrEqual::operator()(const RegionPtr& a, const RegionPtr& b) const noexcept {
    if (!a || !b) return !a && !b;
    return a->isEqual(*b);
}

} // namespace platform

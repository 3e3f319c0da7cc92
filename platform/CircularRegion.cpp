/*
 * Supplies the clone, equality and text forms that Region asks of a geographic circle, comparing
 * and printing its centre and radius.
 */
#include "platform/CircularRegion.hpp"

namespace platform {

CircularRegion::CircularRegion(Coordinate center, double radius, std::string identifier)
    : Region(std::move(identifier)), center_(center), radius_(radius) {}

std::shared_ptr<Region> CircularRegion::clone() const {
    return std::make_shared<CircularRegion>(*this);
}

bool CircularRegion::isEqual(const Region& other) const {
    if (!Region::isEqual(other)) return false;
    const auto& circle = static_cast<const CircularRegion&>(other); // same dynamic type checked above
    // Radii are compared exactly as doubles: 100.0 and 99.9999999 are unequal.
    return center_ == circle.center_ && radius_ == circle.radius_;
}

std::string CircularRegion::description() const {
    // std::to_string prints six decimals, so a radius of 100 reads "r 100.000000".
    return "CircularRegion(" + identifier() + ", " + std::to_string(center_.latitude) + ", " +
           std::to_string(center_.longitude) + ", r " + std::to_string(radius_) + ")";
}

} // namespace platform

#pragma once

#include "platform/Location.hpp"
#include "platform/Region.hpp"

namespace platform {

// A geographic circle: a centre and a radius in metres.
class CircularRegion final : public Region {
public:
    CircularRegion(Coordinate center, double radius, std::string identifier);

    const Coordinate& center() const { return center_; }
    double radius() const { return radius_; }

    std::shared_ptr<Region> clone() const override;
    bool isEqual(const Region& other) const override;
    std::string description() const override;

private:
    Coordinate center_;
    double radius_;
};

} // namespace platform

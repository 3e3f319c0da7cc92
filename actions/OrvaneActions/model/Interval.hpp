#pragma once

namespace orvane {

// A period in which a campaign may notify (implemented by the host's content
// model). Both bounds are milliseconds since 1970.
class Interval {
public:
    virtual ~Interval() = default;
    virtual double getStart() const = 0;
    virtual double getEnd() const = 0;
};

} // namespace orvane

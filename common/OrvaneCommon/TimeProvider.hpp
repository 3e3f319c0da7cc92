#pragma once

namespace orvane {

// A clock read in seconds.
class TimeProvider {
public:
    virtual ~TimeProvider() = default;
    virtual double getTime() const = 0;
};

} // namespace orvane

#pragma once

#include "OrvaneCommon/TimeProvider.hpp"

namespace testsupport {

// A clock the test sets.
class ManualTime final : public orvane::TimeProvider {
public:
    double getTime() const override { return time; }
    double time = 0;
};

} // namespace testsupport

#pragma once

#include <cstdint>
#include <optional>

namespace orvane {

// Settings of the chooser of beacons to monitor in background. Immutable.
class BeaconsToMonitorParameters {
public:
    static constexpr std::int64_t kDefaultListSize = 3;

    // `listSize`: how many beacons to choose (0 or below: no limit). When
    // absent it is read from the bundle property list ("listSize"), else 3.
    explicit BeaconsToMonitorParameters(std::optional<std::int64_t> listSize);

    std::int64_t listSize() const { return listSize_; }

private:
    std::int64_t listSize_;
};

} // namespace orvane

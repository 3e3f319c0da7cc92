#pragma once

#include <cstdint>
#include <optional>

namespace orvane {

// The settings of the in-app action conditions: the time after which a done
// in-app action may be offered again, in milliseconds (none until given).
class InAppActionConditionsParameters {
public:
    explicit InAppActionConditionsParameters(std::optional<std::int64_t> maxTimeBeforeReset)
        : maxTimeBeforeReset(maxTimeBeforeReset) {}

    std::optional<std::int64_t> getMaxTimeBeforeReset() const { return maxTimeBeforeReset; }
    void setMaxTimeBeforeReset(std::optional<std::int64_t> value) { maxTimeBeforeReset = value; }

    std::optional<std::int64_t> maxTimeBeforeReset;
};

} // namespace orvane

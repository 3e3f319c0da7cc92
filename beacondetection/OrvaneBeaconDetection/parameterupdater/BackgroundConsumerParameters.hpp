#pragma once

#include <optional>

namespace orvane {

// Settings of the background range notifier. Immutable.
class BackgroundConsumerParameters {
public:
    static constexpr double kDefaultSecurityDelayBeforeDispatching = 3.0;
    static constexpr double kDefaultMaxDelayToWaitBeforeStoppingRanging = 3.0;

    // Seconds. An absent value is read from the bundle property list under
    // the key of the field's name, else 3.0.
    BackgroundConsumerParameters(std::optional<double> securityDelayBeforeDispatching,
                                 std::optional<double> maxDelayToWaitBeforeStoppingRanging);

    // How long the lists of a background ranging period are dropped.
    double securityDelayBeforeDispatching() const { return securityDelayBeforeDispatching_; }
    // Carried with the settings; no component uses it.
    double maxDelayToWaitBeforeStoppingRanging() const { return maxDelayToWaitBeforeStoppingRanging_; }

private:
    double securityDelayBeforeDispatching_;
    double maxDelayToWaitBeforeStoppingRanging_;
};

} // namespace orvane

#pragma once

#include "OrvaneActions/inappaction/conditions/InAppActionConditions.hpp"
#include "OrvaneActions/inappaction/conditions/InAppActionConditionsUpdater.hpp"
#include "OrvaneActions/inappaction/updater/InAppActionConditionsParameters.hpp"
#include "OrvaneCommon/ParameterUpdater.hpp"
#include "OrvaneCommon/TimeProvider.hpp"

#include <memory>
#include <string>

namespace orvane {

// The base of the conditions strategies: one update of a place's state sets,
// in this order and each through the strategy's own operation, the
// condition, the status (which still sees the previous reset time), whether
// the place is ready and the next reset time (now + maxTimeBeforeReset). A
// done place returns to waitingForAction when its condition fails or when
// an update finds its reset time passed. Runs on the caller's thread.
class InAppActionConditionsDefault : public InAppActionConditions,
                                     public InAppActionConditionsUpdater,
                                     public ParameterUpdater<InAppActionConditionsParameters> {
public:
    static constexpr const char* kApplicationNamespace = "OrvaneActions";

    // `maxTimeBeforeReset` in seconds; the clock is the wall clock.
    explicit InAppActionConditionsDefault(double maxTimeBeforeReset);

    double getMaxTimeBeforeReset() const { return maxTimeBeforeReset_; }
    void setMaxTimeBeforeReset(double seconds) { maxTimeBeforeReset_ = seconds; }
    const std::shared_ptr<TimeProvider>& getTimeProvider() const { return timeProvider_; }
    // REQUIRES: not null.
    void setTimeProvider(std::shared_ptr<TimeProvider> timeProvider) { timeProvider_ = std::move(timeProvider); }

    std::string getApplicationNamespace() const override { return kApplicationNamespace; }
    std::string getInAppActionParameterClass() const override { return InAppActionConditionsParameter::kClassName; }
    void updateInAppActionConditionsParameter(
        const std::shared_ptr<InAppActionConditionsParameter>& parameter) override;

    // True when the status is waitingForAction and the condition holds.
    bool isReadyForAction(const InAppActionConditionsParameter& parameter) override;
    double updateMaxTimeBeforeActionDoneReset(const InAppActionConditionsParameter& parameter) override;
    InAppActionStatus updateInAppActionStatus(const InAppActionConditionsParameter& parameter) override;

    // A value (milliseconds) becomes maxTimeBeforeReset in seconds; none
    // changes nothing. InAppActionManager::updateParameters calls it under
    // the conditions cache's lock, as the cache calls the update.
    void updateParameters(std::shared_ptr<InAppActionConditionsParameters> parameters) override;

protected:
    // The four steps of the base update.
    void updateSteps(InAppActionConditionsParameter& parameter);

private:
    double maxTimeBeforeReset_;
    std::shared_ptr<TimeProvider> timeProvider_;
};

} // namespace orvane

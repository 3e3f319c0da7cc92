#pragma once

#include "OrvaneActions/inappaction/conditions/InAppActionConditionsDefault.hpp"
#include "OrvaneActions/inappaction/conditions/parameter/InAppActionConditionsParameterProximity.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

// The strategy "=": the place is in proximity for its action when its
// current proximity class equals the desired one. The condition follows that
// result with hysteresis: an invalid place becomes valid once more than
// maxCountProximityBeforeAction updates in a row agreed, a valid one invalid
// once more than maxCountProximityToReset did. The ">=" and "<=" strategies
// change only the in-proximity test. Works on proximity parameters; a plain
// parameter's condition never holds and its counters are left alone.
class InAppActionConditionsEqual : public InAppActionConditionsDefault {
public:
    static constexpr const char* EQUAL_CONDITIONS_KEY = "=";
    static constexpr const char* SUPERIOR_CONDITIONS_KEY = ">=";
    static constexpr const char* INFERIOR_CONDITIONS_KEY = "<=";
    // The reset time of the proximity strategies, in seconds.
    static constexpr double kMaxTimeBeforeReset = 60.0;

    InAppActionConditionsEqual(std::int64_t maxCountProximityToReset, std::int64_t maxCountProximityBeforeAction);

    std::int64_t getMaxCountProximityToReset() const { return maxCountProximityToReset_; }
    void setMaxCountProximityToReset(std::int64_t count) { maxCountProximityToReset_ = count; }
    std::int64_t getMaxCountProximityBeforeAction() const { return maxCountProximityBeforeAction_; }
    void setMaxCountProximityBeforeAction(std::int64_t count) { maxCountProximityBeforeAction_ = count; }

    std::string getConditionsKey() const override { return EQUAL_CONDITIONS_KEY; }
    std::string getInAppActionParameterClass() const override {
        return InAppActionConditionsParameterProximity::kClassName;
    }
    bool isConditionValid(const InAppActionConditionsParameter& parameter) override;
    // Counts the in-proximity result, then the four steps of the base update.
    void updateInAppActionConditionsParameter(
        const std::shared_ptr<InAppActionConditionsParameter>& parameter) override;

    // Whether the content's current class satisfies its desired one.
    virtual bool isInProximityForAction(const PlaceInAppAction& placeInAppAction);
    // On a proximity parameter: the new in-proximity result, counted against
    // the previous one and stored. A plain parameter answers false, unchanged.
    bool updateInProximityForAction(InAppActionConditionsParameter& parameter);

protected:
    // The items of the in-proximity test's trace, which each strategy writes
    // under its own file.
    static std::vector<std::string> proximityItems(const PlaceInAppAction& placeInAppAction);

private:
    std::int64_t maxCountProximityToReset_;
    std::int64_t maxCountProximityBeforeAction_;
};

} // namespace orvane

/*
 * Reads and writes the motion-analysis thresholds. decode checks the five millisecond keys and
 * then the two distance keys in a fixed order, stopping at the first problem, and builds the
 * object through the seven-value constructor; encode writes the stored values back under the same
 * keys, refusing only non-finite distances. The helpers fail and member keep each check to one
 * line.
 */
#include "VayloAnalytics/model/MotionAnalysisParameter.hpp"

#include "OrvaneCommon/InputText.hpp"
#include "VayloAnalytics/model/SettingsValues.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

namespace vaylo {
namespace {

// The JSON keys, shared by decode and encode so both read and write the same names.
constexpr const char* kMaxElapse = "commonMaxElapseThreshold";
constexpr const char* kMinElapse = "staticMinElapseThreshold";
constexpr const char* kStaticDistance = "staticMaxDistanceThreshold";
constexpr const char* kDynamicDistance = "dynamicMaxDistanceThreshold";
constexpr const char* kDynamicDelay = "minDelayBetweenLocationsInsideDynamicLog";
constexpr const char* kStaticDelay = "minDelayBetweenLocationsInsideStaticLog";
constexpr const char* kFullDelay = "maxDelayBetweenStartAndEndOfFullLog";

// Sets `error` (when given) and answers null.
std::shared_ptr<MotionAnalysisParameter> fail(std::string* error, const std::string& what) {
    if (error) *error = what;
    return nullptr;
}

// Only a missing key gives null here; a key present as JSON null is returned and then fails the
// number check as not a number.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

} // namespace

MotionAnalysisParameter::MotionAnalysisParameter()
    : MotionAnalysisParameter(kDefaultMaxElapseThreshold, kDefaultMinElapseThreshold,
                              kDefaultStaticMaxDistanceThreshold, kDefaultDynamicMaxDistanceThreshold, 0, 0,
                              kDefaultMaxDelayBetweenStartAndEndOfFullLog) {}

MotionAnalysisParameter::MotionAnalysisParameter(std::int64_t maxElapseThreshold, std::int64_t minElapseThreshold,
                                                 double staticMaxDistanceThreshold, double dynamicMaxDistanceThreshold,
                                                 std::int64_t minDelayBetweenLocationsInsideDynamicLog,
                                                 std::int64_t minDelayBetweenLocationsInsideStaticLog,
                                                 std::int64_t maxDelayBetweenStartAndEndOfFullLog)
    : maxElapseThreshold_(maxElapseThreshold),
      minElapseThreshold_(minElapseThreshold),
      staticMaxDistanceThreshold_(staticMaxDistanceThreshold),
      dynamicMaxDistanceThreshold_(dynamicMaxDistanceThreshold),
      minDelayBetweenLocationsInsideDynamicLog_(minDelayBetweenLocationsInsideDynamicLog),
      minDelayBetweenLocationsInsideStaticLog_(minDelayBetweenLocationsInsideStaticLog),
      maxDelayBetweenStartAndEndOfFullLog_(maxDelayBetweenStartAndEndOfFullLog) {}

std::shared_ptr<MotionAnalysisParameter> MotionAnalysisParameter::decode(const nlohmann::json& object,
                                                                         std::string* error) {
    if (!object.is_object()) return fail(error, "motionAnalysis: not an object");
    // whole[i] holds the value of wholeKeys[i]: indices 0 to 4 are the maximum elapse, minimum
    // elapse, dynamic delay, static delay and full-log delay, the order the constructor call below
    // reads them in.
    std::int64_t whole[5] = {};
    const char* wholeKeys[5] = {kMaxElapse, kMinElapse, kDynamicDelay, kStaticDelay, kFullDelay};
    for (int i = 0; i < 5; ++i) {
        const auto* value = member(object, wholeKeys[i]);
        if (!value) return fail(error, std::string("motionAnalysis: the key \"") + wholeKeys[i] + "\" is missing");
        // Checks run key by key, so with two bad keys only the first in wholeKeys order is
        // reported.
        const auto number = SettingsValues::wholeNumber(*value);
        if (!number) {
            return fail(error, std::string("motionAnalysis: \"") + wholeKeys[i] +
                                   "\" is not a whole number of milliseconds: " + orvane::InputText::describe(*value));
        }
        // Zero passes; -1 fails here, after the whole-number check, so a value such as -2.5 is
        // reported as not whole rather than negative.
        if (*number < 0) {
            return fail(error, std::string("motionAnalysis: \"") + wholeKeys[i] +
                                   "\" is negative: " + orvane::InputText::describe(*value));
        }
        whole[i] = *number;
    }
    // distance[0] is the static and distance[1] the dynamic distance; an integer such as 200 is
    // accepted and read as 200.0.
    double distance[2] = {};
    const char* distanceKeys[2] = {kStaticDistance, kDynamicDistance};
    for (int i = 0; i < 2; ++i) {
        const auto* value = member(object, distanceKeys[i]);
        if (!value) return fail(error, std::string("motionAnalysis: the key \"") + distanceKeys[i] + "\" is missing");
        const auto number = SettingsValues::finiteNumber(*value);
        if (!number) {
            return fail(error, std::string("motionAnalysis: \"") + distanceKeys[i] +
                                   "\" is not a finite number of metres: " + orvane::InputText::describe(*value));
        }
        if (*number < 0) {
            return fail(error, std::string("motionAnalysis: \"") + distanceKeys[i] +
                                   "\" is negative: " + orvane::InputText::describe(*value));
        }
        distance[i] = *number;
    }
    // Argument order follows the constructor: the two elapse values, the two distances, then the
    // three delays.
    return std::make_shared<MotionAnalysisParameter>(whole[0], whole[1], distance[0], distance[1], whole[2], whole[3],
                                                     whole[4]);
}

std::optional<nlohmann::ordered_json> MotionAnalysisParameter::encode() const {
    if (!std::isfinite(staticMaxDistanceThreshold_) || !std::isfinite(dynamicMaxDistanceThreshold_)) {
        return std::nullopt;
    }
    // ordered_json keeps insertion order, so the keys come out in the order written below; the
    // millisecond values go out as JSON integers.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json[kMaxElapse] = maxElapseThreshold_;
    json[kMinElapse] = minElapseThreshold_;
    json[kStaticDistance] = staticMaxDistanceThreshold_;
    json[kDynamicDistance] = dynamicMaxDistanceThreshold_;
    json[kDynamicDelay] = minDelayBetweenLocationsInsideDynamicLog_;
    json[kStaticDelay] = minDelayBetweenLocationsInsideStaticLog_;
    json[kFullDelay] = maxDelayBetweenStartAndEndOfFullLog_;
    return json;
}

} // namespace vaylo

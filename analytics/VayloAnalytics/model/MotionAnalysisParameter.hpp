#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vaylo {

// The thresholds of the motion analysis, as the analytics settings carry
// them under "motionAnalysis". Immutable: a new set is a new object.
// Thread-safe once built.
class MotionAnalysisParameter {
public:
    static constexpr std::int64_t kDefaultMaxElapseThreshold = 300000;                    // 5 minutes
    static constexpr std::int64_t kDefaultMinElapseThreshold = 900000;                    // 15 minutes
    static constexpr double kDefaultStaticMaxDistanceThreshold = 200.0;                   // metres
    static constexpr double kDefaultDynamicMaxDistanceThreshold = 25000.0;                // metres
    static constexpr std::int64_t kDefaultMaxDelayBetweenStartAndEndOfFullLog = 43200000; // 12 hours

    // The defaults above; the two delays inside logs 0.
    MotionAnalysisParameter();
    // Stores the seven values unchanged, without any check (milliseconds
    // and metres).
    MotionAnalysisParameter(std::int64_t maxElapseThreshold, std::int64_t minElapseThreshold,
                            double staticMaxDistanceThreshold, double dynamicMaxDistanceThreshold,
                            std::int64_t minDelayBetweenLocationsInsideDynamicLog,
                            std::int64_t minDelayBetweenLocationsInsideStaticLog,
                            std::int64_t maxDelayBetweenStartAndEndOfFullLog);

    // Reads one object with the seven keys "commonMaxElapseThreshold",
    // "staticMinElapseThreshold", "staticMaxDistanceThreshold",
    // "dynamicMaxDistanceThreshold", "minDelayBetweenLocationsInsideDynamicLog",
    // "minDelayBetweenLocationsInsideStaticLog" and
    // "maxDelayBetweenStartAndEndOfFullLog"; other keys are ignored. Every
    // key is required: the millisecond ones take a whole number (25000.0
    // too), the distances any finite number, each 0 or more (a negative
    // duration or distance means nothing). Null, with `error` set when given
    // (the key and its value quoted bounded), for anything else.
    static std::shared_ptr<MotionAnalysisParameter> decode(const nlohmann::json& object, std::string* error = nullptr);
    // The seven keys in the order above, each threshold as a number. None
    // when a distance is not finite (JSON has no such number).
    std::optional<nlohmann::ordered_json> encode() const;

    std::int64_t getMaxElapseThreshold() const { return maxElapseThreshold_; }
    std::int64_t getMinElapseThreshold() const { return minElapseThreshold_; }
    double getStaticMaxDistanceThreshold() const { return staticMaxDistanceThreshold_; }
    double getDynamicMaxDistanceThreshold() const { return dynamicMaxDistanceThreshold_; }
    std::int64_t getMinDelayBetweenLocationsInsideDynamicLog() const {
        return minDelayBetweenLocationsInsideDynamicLog_;
    }
    std::int64_t getMinDelayBetweenLocationsInsideStaticLog() const { return minDelayBetweenLocationsInsideStaticLog_; }
    std::int64_t getMaxDelayBetweenStartAndEndOfFullLog() const { return maxDelayBetweenStartAndEndOfFullLog_; }

    bool operator==(const MotionAnalysisParameter& other) const = default;

private:
    std::int64_t maxElapseThreshold_;
    std::int64_t minElapseThreshold_;
    double staticMaxDistanceThreshold_;
    double dynamicMaxDistanceThreshold_;
    std::int64_t minDelayBetweenLocationsInsideDynamicLog_;
    std::int64_t minDelayBetweenLocationsInsideStaticLog_;
    std::int64_t maxDelayBetweenStartAndEndOfFullLog_;
};

} // namespace vaylo

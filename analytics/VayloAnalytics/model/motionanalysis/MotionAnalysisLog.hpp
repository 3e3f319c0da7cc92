#pragma once

#include "OrvaneCommon/JsonEncodable.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionAnalysisLogState.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vaylo {

// The single open motion-analysis period and its state. Immutable: the
// analysis builds a new log for every change and stores it over the old one.
//
// What the coordinates hold depends on the state: unlocated, -1.0 in all six
// and a count of 0; located, its one location in both groups of three and a
// count of 1; static, the running SUMS of its locations' latitudes,
// longitudes and altitudes in the mean fields (the centre is sum / count);
// dynamic, the latest location in both groups while the count goes on.
//
// JSON form, keys in this order: "startTs", "endTs", "lastLat", "lastLng",
// "lastAlt", "meanLat", "meanLng", "meanAlt", "locationsCount" (integers
// where the fields are), "lastState" (the state's raw value). Encoding
// fails on a non-finite number.
//
// Threads: immutable, so any thread.
class MotionAnalysisLog : public orvane::JsonEncodable {
public:
    MotionAnalysisLog(std::int64_t startTs, std::int64_t endTs, double lastLat, double lastLng, double lastAlt,
                      double meanLat, double meanLng, double meanAlt, std::int64_t locationsCount,
                      MotionAnalysisLogState lastState);

    // "unlocated", "located", "static" or "dynamic": the text the store
    // keeps.
    std::string getLastStateValue() const { return toRawValue(lastState_); }

    // Reads the JSON form: every key required, the integers strict (no
    // fraction), the doubles any number, "lastState" one of the four raw
    // values exactly. Null on failure, with `error` set when given. Never
    // throws.
    static std::shared_ptr<MotionAnalysisLog> decode(const nlohmann::ordered_json& json, std::string* error = nullptr);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    std::int64_t getStartTs() const { return startTs_; }
    std::int64_t getEndTs() const { return endTs_; }
    double getLastLat() const { return lastLat_; }
    double getLastLng() const { return lastLng_; }
    double getLastAlt() const { return lastAlt_; }
    double getMeanLat() const { return meanLat_; }
    double getMeanLng() const { return meanLng_; }
    double getMeanAlt() const { return meanAlt_; }
    std::int64_t getLocationsCount() const { return locationsCount_; }
    MotionAnalysisLogState getLastState() const { return lastState_; }

private:
    const std::int64_t startTs_;
    const std::int64_t endTs_;
    const double lastLat_;
    const double lastLng_;
    const double lastAlt_;
    const double meanLat_;
    const double meanLng_;
    const double meanAlt_;
    const std::int64_t locationsCount_;
    const MotionAnalysisLogState lastState_;
};

} // namespace vaylo

#pragma once

#include "OrvaneCommon/JsonEncodable.hpp"
#include "OrvaneProvider/context/model/motion/MotionType.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vaylo {

// One stored motion context: its most probable activity, that activity's
// probability and the period it covers.
//
// JSON form, keys in this order: "type" (the MotionType raw value),
// "proba", "startTs", "endTs" (integers). Encoding fails on a non-finite
// probability.
//
// Threads: one thread at a time.
class MotionContextAnalysis : public orvane::JsonEncodable {
public:
    // Note the order: type and probability first.
    MotionContextAnalysis(orvane::MotionType type, double proba, std::int64_t startTs, std::int64_t endTs);

    // Reads the JSON form: every key required, "type" one of the eight raw
    // values exactly, "proba" any number, the integers strict. Null on
    // failure, with `error` set when given. Never throws.
    static std::shared_ptr<MotionContextAnalysis> decode(const nlohmann::ordered_json& json,
                                                         std::string* error = nullptr);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    orvane::MotionType getType() const { return type_; }
    double getProba() const { return proba_; }
    std::int64_t getStartTs() const { return startTs_; }
    std::int64_t getEndTs() const { return endTs_; }
    void setEndTs(std::int64_t value) { endTs_ = value; }

private:
    const orvane::MotionType type_;
    const double proba_;
    const std::int64_t startTs_;
    std::int64_t endTs_;
};

} // namespace vaylo

#pragma once

#include "OrvaneCommon/JsonEncodable.hpp"
#include "OrvaneProvider/context/model/motion/MotionType.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vaylo {

// One period of the device's activity, built from the activity history when
// a log is closed.
//
// JSON form, keys in this order: "startTs", "endTs" (integers), "type" (the
// MotionType raw value), "proba". Encoding fails on a non-finite
// probability.
//
// Threads: one thread at a time.
class MotionState : public orvane::JsonEncodable {
public:
    // Note the order: type and probability first.
    MotionState(orvane::MotionType type, double proba, std::int64_t startTs, std::int64_t endTs);

    // Reads the JSON form: every key required, the integers strict, "type"
    // one of the eight raw values exactly, "proba" any number. Null on
    // failure, with `error` set when given. Never throws.
    static std::shared_ptr<MotionState> decode(const nlohmann::ordered_json& json, std::string* error = nullptr);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    std::int64_t getStartTs() const { return startTs_; }
    std::int64_t getEndTs() const { return endTs_; }
    void setEndTs(std::int64_t value) { endTs_ = value; }
    orvane::MotionType getType() const { return type_; }
    double getProba() const { return proba_; }

private:
    const std::int64_t startTs_;
    std::int64_t endTs_;
    const orvane::MotionType type_;
    const double proba_;
};

} // namespace vaylo

#pragma once

#include "OrvaneCommon/JsonEncodable.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionAnalysisAppState.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vaylo {

// One period during which the application stayed in one state. Its end is
// -1 while the period is still open.
//
// JSON form, keys in this order: "startTs", "endTs" (integers), "state"
// (the raw value).
//
// Threads: one thread at a time (a record may change the end of an element
// it shares with its builder).
class AppState : public orvane::JsonEncodable {
public:
    // Note the order: the state first.
    AppState(MotionAnalysisAppState state, std::int64_t startTs, std::int64_t endTs);

    // "unknown", "background" or "foreground": the text the store keeps.
    std::string getStateValue() const { return toRawValue(state_); }

    // Reads the JSON form: every key required, the integers strict, "state"
    // one of the three raw values exactly ("Foreground" fails). Null on
    // failure, with `error` set when given. Never throws.
    static std::shared_ptr<AppState> decode(const nlohmann::ordered_json& json, std::string* error = nullptr);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    std::int64_t getStartTs() const { return startTs_; }
    std::int64_t getEndTs() const { return endTs_; }
    void setEndTs(std::int64_t value) { endTs_ = value; }
    MotionAnalysisAppState getState() const { return state_; }

private:
    const std::int64_t startTs_;
    std::int64_t endTs_;
    const MotionAnalysisAppState state_;
};

} // namespace vaylo

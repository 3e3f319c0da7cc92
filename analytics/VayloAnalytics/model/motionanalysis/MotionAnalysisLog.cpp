/*
 * Reads and writes the open motion-analysis log as a JSON object. decode pulls each key through
 * the strict MotionJsonFields readers in the stored key order and stops at the first failure, then
 * maps the state text back to the enum before building the log. encode rebuilds the object from
 * nothing in that same order, writing the state as its raw text. In both directions the six
 * coordinate fields travel as a fixed array of keys, so one ordering serves both the reading and
 * the writing.
 */
#include "VayloAnalytics/model/motionanalysis/MotionAnalysisLog.hpp"

#include "OrvaneCommon/InputText.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionJsonFields.hpp"

#include <nlohmann/json.hpp>

namespace vaylo {
namespace {

constexpr const char* kLogStartTs = "startTs";
constexpr const char* kLogEndTs = "endTs";
constexpr const char* kLastLat = "lastLat";
constexpr const char* kLastLng = "lastLng";
constexpr const char* kLastAlt = "lastAlt";
constexpr const char* kMeanLat = "meanLat";
constexpr const char* kMeanLng = "meanLng";
constexpr const char* kMeanAlt = "meanAlt";
constexpr const char* kLocationsCount = "locationsCount";
constexpr const char* kLastState = "lastState";

} // namespace

MotionAnalysisLog::MotionAnalysisLog(std::int64_t startTs, std::int64_t endTs, double lastLat, double lastLng,
                                     double lastAlt, double meanLat, double meanLng, double meanAlt,
                                     std::int64_t locationsCount, MotionAnalysisLogState lastState)
    : startTs_(startTs),
      endTs_(endTs),
      lastLat_(lastLat),
      lastLng_(lastLng),
      lastAlt_(lastAlt),
      meanLat_(meanLat),
      meanLng_(meanLng),
      meanAlt_(meanAlt),
      locationsCount_(locationsCount),
      lastState_(lastState) {}

std::shared_ptr<MotionAnalysisLog> MotionAnalysisLog::decode(const nlohmann::ordered_json& json, std::string* error) {
    const auto startTs = MotionJsonFields::int64(json, kLogStartTs, error);
    // Each read returns at once on failure, so `error` names only the first bad key and the later
    // keys are never looked at.
    if (!startTs) return nullptr;
    const auto endTs = MotionJsonFields::int64(json, kLogEndTs, error);
    if (!endTs) return nullptr;
    // The position in this array is the constructor's argument position: numbers[0] to numbers[5]
    // are lastLat to meanAlt. Reordering the keys without changing the make_shared call would swap
    // fields.
    const char* numberKeys[6] = {kLastLat, kLastLng, kLastAlt, kMeanLat, kMeanLng, kMeanAlt};
    // Zero-filled only for form's sake: any failed read returns, so every slot is overwritten
    // before it is used.
    double numbers[6] = {};
    for (int i = 0; i < 6; ++i) {
        const auto number = MotionJsonFields::number(json, numberKeys[i], error);
        if (!number) return nullptr;
        numbers[i] = *number;
    }
    const auto count = MotionJsonFields::int64(json, kLocationsCount, error);
    if (!count) return nullptr;
    const auto stateText = MotionJsonFields::string(json, kLastState, error);
    if (!stateText) return nullptr;
    // The match is exact, so "Static" or " static" is refused here.
    const auto state = motionAnalysisLogStateFromRawValue(*stateText);
    if (!state) {
        // fail's none result is dropped because decode answers a pointer; only the message in
        // `error` matters.
        MotionJsonFields::fail(error, "\"lastState\" " + orvane::InputText::quote(*stateText) + " is not a state");
        return nullptr;
    }
    return std::make_shared<MotionAnalysisLog>(*startTs, *endTs, numbers[0], numbers[1], numbers[2], numbers[3],
                                               numbers[4], numbers[5], *count, *state);
}

std::optional<orvane::JsonEncodingError> MotionAnalysisLog::encode(nlohmann::ordered_json& json) const {
    // Assigning a fresh object drops whatever `json` held, so stale keys cannot linger and the
    // insertion order starts with "startTs".
    json = nlohmann::ordered_json::object();
    json[kLogStartTs] = startTs_;
    json[kLogEndTs] = endTs_;
    const std::pair<const char*, double> numbers[6] = {{kLastLat, lastLat_}, {kLastLng, lastLng_},
                                                       {kLastAlt, lastAlt_}, {kMeanLat, meanLat_},
                                                       {kMeanLng, meanLng_}, {kMeanAlt, meanAlt_}};
    for (const auto& [key, value] : numbers) {
        // On failure `json` keeps the keys written before the failing one; "locationsCount" and
        // "lastState" are then absent.
        if (auto failed = putDouble(json, key, value)) return failed;
    }
    json[kLocationsCount] = locationsCount_;
    json[kLastState] = getLastStateValue();
    return std::nullopt;
}

} // namespace vaylo

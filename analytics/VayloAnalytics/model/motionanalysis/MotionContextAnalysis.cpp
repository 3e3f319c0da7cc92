/*
 * Decodes and encodes one motion context as JSON. decode reads "type" first and resolves it with
 * orvane::motionTypeFromRawValue, then reads "proba" and the two timestamps, returning null at the
 * first failure. encode writes the keys in that same order, with the type as its raw value.
 */
#include "VayloAnalytics/model/motionanalysis/MotionContextAnalysis.hpp"

#include "OrvaneCommon/InputText.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionJsonFields.hpp"

#include <nlohmann/json.hpp>

namespace vaylo {
namespace {

constexpr const char* kType = "type";
constexpr const char* kProba = "proba";
constexpr const char* kContextStartTs = "startTs";
constexpr const char* kContextEndTs = "endTs";

} // namespace

MotionContextAnalysis::MotionContextAnalysis(orvane::MotionType type, double proba, std::int64_t startTs,
                                             std::int64_t endTs)
    : type_(type), proba_(proba), startTs_(startTs), endTs_(endTs) {}

std::shared_ptr<MotionContextAnalysis> MotionContextAnalysis::decode(const nlohmann::ordered_json& json,
                                                                     std::string* error) {
    const auto typeText = MotionJsonFields::string(json, kType, error);
    if (!typeText) return nullptr;
    const auto type = orvane::motionTypeFromRawValue(*typeText);
    if (!type) {
        MotionJsonFields::fail(error, "\"type\" " + orvane::InputText::quote(*typeText) + " is not a motion type");
        return nullptr;
    }
    // The probability is not range-checked: 1.5 or -2 are taken as long as they are finite.
    const auto proba = MotionJsonFields::number(json, kProba, error);
    if (!proba) return nullptr;
    const auto startTs = MotionJsonFields::int64(json, kContextStartTs, error);
    if (!startTs) return nullptr;
    const auto endTs = MotionJsonFields::int64(json, kContextEndTs, error);
    if (!endTs) return nullptr;
    // startTs and endTs are not compared, so an endTs before startTs is accepted.
    return std::make_shared<MotionContextAnalysis>(*type, *proba, *startTs, *endTs);
}

std::optional<orvane::JsonEncodingError> MotionContextAnalysis::encode(nlohmann::ordered_json& json) const {
    json = nlohmann::ordered_json::object();
    json[kType] = orvane::toRawValue(type_);
    // If the probability fails, `json` holds only "type"; the timestamps are not written.
    if (auto failed = putDouble(json, kProba, proba_)) return failed;
    json[kContextStartTs] = startTs_;
    json[kContextEndTs] = endTs_;
    return std::nullopt;
}

} // namespace vaylo

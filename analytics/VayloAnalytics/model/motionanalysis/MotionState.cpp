/*
 * Decodes and encodes one motion state as JSON. Its key order is startTs, endTs, type, proba,
 * unlike MotionContextAnalysis, which writes the type first with the same keys. decode reads the
 * keys in the stored order and stops at the first failure.
 */
#include "VayloAnalytics/model/motionanalysis/MotionState.hpp"

#include "OrvaneCommon/InputText.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionJsonFields.hpp"

#include <nlohmann/json.hpp>

namespace vaylo {
namespace {

constexpr const char* kStateStartTs = "startTs";
constexpr const char* kStateEndTs = "endTs";
constexpr const char* kStateType = "type";
constexpr const char* kStateProba = "proba";

} // namespace

// Fields are initialised in declaration order (startTs_, endTs_, type_, proba_), not in parameter
// order.
MotionState::MotionState(orvane::MotionType type, double proba, std::int64_t startTs, std::int64_t endTs)
    : startTs_(startTs), endTs_(endTs), type_(type), proba_(proba) {}

std::shared_ptr<MotionState> MotionState::decode(const nlohmann::ordered_json& json, std::string* error) {
    const auto startTs = MotionJsonFields::int64(json, kStateStartTs, error);
    if (!startTs) return nullptr;
    const auto endTs = MotionJsonFields::int64(json, kStateEndTs, error);
    if (!endTs) return nullptr;
    const auto typeText = MotionJsonFields::string(json, kStateType, error);
    if (!typeText) return nullptr;
    const auto type = orvane::motionTypeFromRawValue(*typeText);
    if (!type) {
        MotionJsonFields::fail(error, "\"type\" " + orvane::InputText::quote(*typeText) + " is not a motion type");
        return nullptr;
    }
    const auto proba = MotionJsonFields::number(json, kStateProba, error);
    // As with contexts, the probability is not bounded and the two timestamps are not compared.
    if (!proba) return nullptr;
    return std::make_shared<MotionState>(*type, *proba, *startTs, *endTs);
}

std::optional<orvane::JsonEncodingError> MotionState::encode(nlohmann::ordered_json& json) const {
    json = nlohmann::ordered_json::object();
    json[kStateStartTs] = startTs_;
    json[kStateEndTs] = endTs_;
    json[kStateType] = orvane::toRawValue(type_);
    // The probability is written last, so putDouble's result is encode's result. On failure `json`
    // still holds the other three keys.
    return putDouble(json, kStateProba, proba_);
}

} // namespace vaylo

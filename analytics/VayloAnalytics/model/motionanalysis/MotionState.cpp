#include "VayloAnalytics/model/motionanalysis/MotionState.hpp"

#include "VayloAnalytics/model/motionanalysis/MotionJsonFields.hpp"

namespace vaylo {
namespace {

constexpr const char* kStartTs = "startTs";
constexpr const char* kEndTs = "endTs";
constexpr const char* kType = "type";
constexpr const char* kProba = "proba";

} // namespace

MotionState::MotionState(orvane::MotionType type, double proba, std::int64_t startTs, std::int64_t endTs)
    : startTs_(startTs), endTs_(endTs), type_(type), proba_(proba) {}

std::shared_ptr<MotionState> MotionState::decode(const nlohmann::ordered_json& json, std::string* error) {
    const auto startTs = MotionJsonFields::int64(json, kStartTs, error);
    if (!startTs) return nullptr;
    const auto endTs = MotionJsonFields::int64(json, kEndTs, error);
    if (!endTs) return nullptr;
    const auto typeText = MotionJsonFields::string(json, kType, error);
    if (!typeText) return nullptr;
    const auto type = orvane::motionTypeFromRawValue(*typeText);
    if (!type) {
        MotionJsonFields::fail(error, "\"type\" \"" + *typeText + "\" is not a motion type");
        return nullptr;
    }
    const auto proba = MotionJsonFields::number(json, kProba, error);
    if (!proba) return nullptr;
    return std::make_shared<MotionState>(*type, *proba, *startTs, *endTs);
}

std::optional<orvane::JsonEncodingError> MotionState::encode(nlohmann::ordered_json& json) const {
    json = nlohmann::ordered_json::object();
    json[kStartTs] = startTs_;
    json[kEndTs] = endTs_;
    json[kType] = orvane::toRawValue(type_);
    return putDouble(json, kProba, proba_);
}

} // namespace vaylo

/*
 * Reads and writes one application-state period as JSON. Both directions use the same three key
 * names, so a decoded period re-encodes under the same keys.
 */
#include "VayloAnalytics/model/motionanalysis/AppState.hpp"

#include "OrvaneCommon/InputText.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionJsonFields.hpp"

#include <nlohmann/json.hpp>

namespace vaylo {
namespace {

constexpr const char* kStartTs = "startTs";
constexpr const char* kEndTs = "endTs";
constexpr const char* kState = "state";

} // namespace

// Members are initialised in declaration order (startTs_, endTs_, state_), not in parameter order.
AppState::AppState(MotionAnalysisAppState state, std::int64_t startTs, std::int64_t endTs)
    : startTs_(startTs), endTs_(endTs), state_(state) {}

std::shared_ptr<AppState> AppState::decode(const nlohmann::ordered_json& json, std::string* error) {
    // Each field is read in turn, and the first failure returns null with the message
    // MotionJsonFields gives.
    const auto startTs = MotionJsonFields::int64(json, kStartTs, error);
    if (!startTs) return nullptr;
    const auto endTs = MotionJsonFields::int64(json, kEndTs, error);
    if (!endTs) return nullptr;
    const auto stateText = MotionJsonFields::string(json, kState, error);
    if (!stateText) return nullptr;
    const auto state = motionAnalysisAppStateFromRawValue(*stateText);
    if (!state) {
        // The rejected text is quoted in the message; for example, "Foreground" is refused because
        // matching is case-sensitive.
        MotionJsonFields::fail(error,
                               "\"state\" " + orvane::InputText::quote(*stateText) + " is not an application state");
        return nullptr;
    }
    return std::make_shared<AppState>(*state, *startTs, *endTs);
}

std::optional<orvane::JsonEncodingError> AppState::encode(nlohmann::ordered_json& json) const {
    json = nlohmann::ordered_json::object();
    json[kStartTs] = startTs_;
    json[kEndTs] = endTs_;
    json[kState] = getStateValue();
    return std::nullopt;
}

} // namespace vaylo

// Decodes the input, parsed as JSON, with each decoder of the motion-analysis
// model (a location, the open log, an application state, a nearby place, a
// motion state, a stored motion context), and, when it is an object, the
// four lists of a motion-analysis record's payload ("locations",
// "nearby_places", "app_states", "motion_states") element by element. What
// decodes must encode, and decode again to the same JSON.

#include "VayloAnalytics/model/motionanalysis/AppState.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionAnalysisLocation.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionAnalysisLog.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionContextAnalysis.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionState.hpp"
#include "VayloAnalytics/model/motionanalysis/NearbyPlace.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Decodes `json` as a Record; what decodes is encoded and decoded again,
// and both encodings must be equal.
template <typename Record>
void roundTrip(const nlohmann::ordered_json& json) {
    const auto decoded = Record::decode(json);
    if (!decoded) return;
    nlohmann::ordered_json first;
    if (decoded->encode(first)) std::abort(); // a decoded record is always finite
    const auto again = Record::decode(first);
    if (!again) std::abort();
    nlohmann::ordered_json second;
    if (again->encode(second) || second != first) std::abort();
}

template <typename Record>
void eachOf(const nlohmann::ordered_json& payload, const char* key) {
    const auto list = payload.find(key);
    if (list == payload.end() || !list->is_array()) return;
    for (const auto& element : *list) roundTrip<Record>(element);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = nlohmann::ordered_json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return 0;
    roundTrip<vaylo::MotionAnalysisLocation>(json);
    roundTrip<vaylo::MotionAnalysisLog>(json);
    roundTrip<vaylo::AppState>(json);
    roundTrip<vaylo::NearbyPlace>(json);
    roundTrip<vaylo::MotionState>(json);
    roundTrip<vaylo::MotionContextAnalysis>(json);
    if (json.is_object()) {
        eachOf<vaylo::MotionAnalysisLocation>(json, "locations");
        eachOf<vaylo::NearbyPlace>(json, "nearby_places");
        eachOf<vaylo::AppState>(json, "app_states");
        eachOf<vaylo::MotionState>(json, "motion_states");
    }
    return 0;
}

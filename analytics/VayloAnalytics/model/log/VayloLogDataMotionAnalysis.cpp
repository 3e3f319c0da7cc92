/*
 * Turns a closed motion-analysis log and the rows of its window into a "MOTION_ANALYSIS" payload,
 * writes it as JSON and reads it back. The constructor picks the analysis type and its points from
 * the log's last state, fills in the lists and timestamps, and may close the caller's last
 * application state. encode and decode use the same keys through the list and point helpers below,
 * and each of them stops at the first key it cannot handle.
 */
#include "VayloAnalytics/model/log/VayloLogDataMotionAnalysis.hpp"

#include "OrvaneCommon/NumberUtils.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionJsonFields.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace vaylo {
namespace {

using Json = nlohmann::ordered_json;

// Writes the point as an object with "lat", "lng" and "alt" in that order; if putDouble refuses a
// value, its error is returned and key is left unset.
std::optional<orvane::JsonEncodingError> putPoint(Json& json, const char* key,
                                                  const VayloLogDataMotionAnalysis::Point& point) {
    Json object = Json::object();
    if (auto error = orvane::JsonEncodable::putDouble(object, "lat", point.lat)) return error;
    if (auto error = orvane::JsonEncodable::putDouble(object, "lng", point.lng)) return error;
    if (auto error = orvane::JsonEncodable::putDouble(object, "alt", point.alt)) return error;
    json[key] = std::move(object);
    return std::nullopt;
}

template <typename T>
std::optional<orvane::JsonEncodingError> putList(Json& json, const char* key,
                                                 const std::optional<std::vector<std::shared_ptr<T>>>& list) {
    // An empty optional writes no key, whereas an empty vector writes [].
    if (!list) return std::nullopt;
    Json array = Json::array();
    for (const auto& element : *list) {
        // A null element fails the whole list; it is neither skipped nor written as null.
        if (!element) return orvane::JsonEncodingError{std::string("an element of ") + key + " is missing"};
        Json item;
        if (auto error = element->encode(item)) return error;
        array.push_back(std::move(item));
    }
    json[key] = std::move(array);
    return std::nullopt;
}

// Reads an optional list of `key`: absent fails, null is none.
template <typename T>
bool readList(const Json& json, const char* key, std::optional<std::vector<std::shared_ptr<T>>>& list,
              std::string* error) {
    const auto found = json.find(key);
    if (found == json.end()) {
        MotionJsonFields::fail(error, std::string("missing key ") + key);
        return false;
    }
    // A null value leaves list untouched, so it keeps its earlier value.
    if (found->is_null()) return true;
    if (!found->is_array()) {
        MotionJsonFields::fail(error, std::string(key) + " is not an array");
        return false;
    }
    std::vector<std::shared_ptr<T>> elements;
    elements.reserve(found->size());
    for (const auto& item : *found) {
        // The first element that T::decode refuses fails the read and leaves list unassigned.
        auto element = T::decode(item, error);
        if (!element) return false;
        elements.push_back(std::move(element));
    }
    list = std::move(elements);
    return true;
}

bool readPoint(const Json& json, const char* key, std::optional<VayloLogDataMotionAnalysis::Point>& point,
               std::string* error) {
    const auto found = json.find(key);
    if (found == json.end()) {
        MotionJsonFields::fail(error, std::string("missing key ") + key);
        return false;
    }
    if (found->is_null()) return true;
    if (!found->is_object()) {
        MotionJsonFields::fail(error, std::string(key) + " is not an object");
        return false;
    }
    // Each coordinate is read only when the one before it succeeded, so a value in alt proves all
    // three have one.
    const auto lat = MotionJsonFields::number(*found, "lat", error);
    const auto lng = lat ? MotionJsonFields::number(*found, "lng", error) : std::nullopt;
    const auto alt = lng ? MotionJsonFields::number(*found, "alt", error) : std::nullopt;
    if (!alt) return false;
    point = VayloLogDataMotionAnalysis::Point{*lat, *lng, *alt};
    return true;
}

VayloLogDataMotionAnalysis::Point pointOf(const MotionAnalysisLocation& location) {
    return {location.getLat(), location.getLng(), location.getAlt()};
}

} // namespace

VayloLogDataMotionAnalysis::VayloLogDataMotionAnalysis()
    : VayloLogData(LogSubType::motionAnalysis, orvane::TimeProviderAbsolute()) {}

VayloLogDataMotionAnalysis::VayloLogDataMotionAnalysis(const MotionAnalysisLog& currentMotionAnalysisLog,
                                                       std::vector<std::shared_ptr<MotionAnalysisLocation>> locations,
                                                       std::vector<std::shared_ptr<AppState>> appStates,
                                                       std::vector<std::shared_ptr<MotionState>> motionStates,
                                                       std::vector<std::shared_ptr<NearbyPlace>> nearByPlaces)
    : VayloLogDataMotionAnalysis() {
    const auto& log = currentMotionAnalysisLog;
    switch (log.getLastState()) {
    case MotionAnalysisLogState::unlocatedState: analysis_type = "UNLOCATED"; break;
    case MotionAnalysisLogState::staticState: {
        analysis_type = "STATIC";
        // Example: sums of 10, 20 and 0 over a count of 4 give the point (2.5, 5, 0). A count of 0
        // or less gives the zero point, which is still written.
        const auto count = log.getLocationsCount();
        if (count > 0) {
            const auto n = static_cast<double>(count);
            mean_location = Point{log.getMeanLat() / n, log.getMeanLng() / n, log.getMeanAlt() / n};
        } else {
            mean_location = Point{};
        }
        break;
    }
    case MotionAnalysisLogState::locatedState:
    case MotionAnalysisLogState::dynamicState:
        analysis_type = "DYNAMIC";
        // Both end points are set only when the first and last pointers are non-null; with a
        // single location the start and end are equal.
        if (!locations.empty() && locations.front() && locations.back()) {
            start_location = pointOf(*locations.front());
            end_location = pointOf(*locations.back());
        }
        break;
    }
    // The lists are moved only after the switch has read locations; the parameter hides the member
    // of the same name, which is why this-> is needed.
    this->locations = std::move(locations);
    motion_states = std::move(motionStates);
    nearby_places = std::move(nearByPlaces);
    start_ts = log.getStartTs();
    end_ts = log.getEndTs();
    // For an end of -1, the payload's end becomes the current time in milliseconds, or 0 when that
    // time cannot be converted; the log itself is not changed.
    if (end_ts == -1) {
        end_ts = orvane::NumberUtils::secondsToMilliseconds(orvane::TimeProviderAbsolute().getTime()).value_or(0);
    }
    // This changes an AppState the caller also holds, and it uses the log's stored end, so the
    // state's end stays -1 when that end was -1.
    if (!appStates.empty() && appStates.back() && appStates.back()->getEndTs() == -1) {
        appStates.back()->setEndTs(log.getEndTs());
    }
    app_states = std::move(appStates);
}

void VayloLogDataMotionAnalysis::enrichAppStateIfNeeded() {
    // Only a present, empty list is filled; the constructor always makes the list present, but
    // decode can leave it absent.
    if (!app_states || !app_states->empty()) return;
    const auto state = app_state == "fg" ? MotionAnalysisAppState::foreground : MotionAnalysisAppState::background;
    app_states->push_back(std::make_shared<AppState>(state, start_ts, end_ts));
}

std::optional<orvane::JsonEncodingError> VayloLogDataMotionAnalysis::encode(Json& json) const {
    if (auto error = VayloLogData::encode(json)) return error;
    json["analysis_type"] = analysis_type;
    json["start_ts"] = start_ts;
    json["end_ts"] = end_ts;
    // The lists are written before the points, and a failure returns with the earlier keys already
    // in json.
    if (auto error = putList(json, "locations", locations)) return error;
    if (auto error = putList(json, "nearby_places", nearby_places)) return error;
    if (auto error = putList(json, "app_states", app_states)) return error;
    if (auto error = putList(json, "motion_states", motion_states)) return error;
    if (mean_location) {
        if (auto error = putPoint(json, "mean_location", *mean_location)) return error;
    }
    if (start_location) {
        if (auto error = putPoint(json, "start_location", *start_location)) return error;
    }
    if (end_location) {
        if (auto error = putPoint(json, "end_location", *end_location)) return error;
    }
    return std::nullopt;
}

std::shared_ptr<VayloLogDataMotionAnalysis> VayloLogDataMotionAnalysis::decode(const Json& json, std::string* error) {
    if (!json.is_object()) {
        MotionJsonFields::fail(error, "a motion analysis payload is not an object");
        return nullptr;
    }
    const auto type = MotionJsonFields::string(json, "analysis_type", error);
    // Each field is read only after the previous one succeeded, so a value in end proves that type
    // and start have values too.
    const auto start = type ? MotionJsonFields::int64(json, "start_ts", error) : std::nullopt;
    const auto end = start ? MotionJsonFields::int64(json, "end_ts", error) : std::nullopt;
    if (!end) return nullptr;
    // new is used here because the default constructor is private.
    std::shared_ptr<VayloLogDataMotionAnalysis> payload(new VayloLogDataMotionAnalysis());
    payload->analysis_type = *type;
    payload->start_ts = *start;
    payload->end_ts = *end;
    // && stops at the first failing read, and the partly filled payload is then dropped.
    const bool read = readList(json, "locations", payload->locations, error) &&
                      readList(json, "nearby_places", payload->nearby_places, error) &&
                      readList(json, "app_states", payload->app_states, error) &&
                      readList(json, "motion_states", payload->motion_states, error) &&
                      readPoint(json, "mean_location", payload->mean_location, error) &&
                      readPoint(json, "start_location", payload->start_location, error) &&
                      readPoint(json, "end_location", payload->end_location, error);
    return read ? payload : nullptr;
}

} // namespace vaylo

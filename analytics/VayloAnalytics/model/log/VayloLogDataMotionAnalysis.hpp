#pragma once

#include "VayloAnalytics/model/log/VayloLogData.hpp"
#include "VayloAnalytics/model/motionanalysis/AppState.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionAnalysisLocation.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionAnalysisLog.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionState.hpp"
#include "VayloAnalytics/model/motionanalysis/NearbyPlace.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vaylo {

// The payload of a motion-analysis record (kind "MOTION_ANALYSIS", 27): one
// closed motion-analysis log, or one visit, with the rows of its window.
//
// JSON form: the common keys, then "analysis_type", "start_ts", "end_ts",
// "locations", "nearby_places", "app_states", "motion_states",
// "mean_location", "start_location", "end_location", each only when it
// holds a value; a location map is {"lat", "lng", "alt"}. Encoding fails on
// a non-finite number.
//
// The lists hold the caller's objects: building the payload may set the end
// of the last application state that the caller also holds.
//
// Threads: built on one thread and handed over, like every record.
class VayloLogDataMotionAnalysis : public VayloLogData {
public:
    // A point of a location map.
    struct Point {
        double lat = 0;
        double lng = 0;
        double alt = 0;
        bool operator==(const Point&) const = default;
    };

    // Builds the payload of the closed log `currentMotionAnalysisLog`:
    // - "analysis_type": "UNLOCATED" for an unlocated log; "STATIC" with
    //   "mean_location" = the log's sums divided by its count (0, 0, 0 for a
    //   count of 0 or less); "DYNAMIC" for a located or dynamic log, with
    //   "start_location" and "end_location" the first and last of
    //   `locations` when there is one.
    // - "start_ts" the log's start; "end_ts" its end, or now in milliseconds
    //   when its end is -1.
    // - the lists as given; when `appStates` is not empty and its last
    //   element's end is -1, that element's end becomes the log's end (the
    //   stored one, -1 included).
    VayloLogDataMotionAnalysis(const MotionAnalysisLog& currentMotionAnalysisLog,
                               std::vector<std::shared_ptr<MotionAnalysisLocation>> locations,
                               std::vector<std::shared_ptr<AppState>> appStates,
                               std::vector<std::shared_ptr<MotionState>> motionStates,
                               std::vector<std::shared_ptr<NearbyPlace>> nearByPlaces);

    // When "app_states" is present and empty, it becomes one application
    // state from "start_ts" to "end_ts", foreground when app_state is
    // exactly "fg", background otherwise. A list absent or holding elements
    // is left alone.
    void enrichAppStateIfNeeded();

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    // Reads a payload back from the ten keys: each must be present; the
    // seven optional ones may be null. The common fields are those of a new
    // payload of kind 27. Null on failure, with `error` set when given.
    // Never throws.
    static std::shared_ptr<VayloLogDataMotionAnalysis> decode(const nlohmann::ordered_json& json,
                                                              std::string* error = nullptr);

    std::string analysis_type;
    std::int64_t start_ts = 0;
    std::int64_t end_ts = 0;
    std::optional<std::vector<std::shared_ptr<MotionAnalysisLocation>>> locations;
    std::optional<std::vector<std::shared_ptr<NearbyPlace>>> nearby_places;
    std::optional<std::vector<std::shared_ptr<AppState>>> app_states;
    std::optional<std::vector<std::shared_ptr<MotionState>>> motion_states;
    std::optional<Point> mean_location;
    std::optional<Point> start_location;
    std::optional<Point> end_location;

private:
    VayloLogDataMotionAnalysis();
};

} // namespace vaylo

#pragma once

#include <string>
#include <vector>

namespace vaylo {

// The names of the motion-analysis tables of VayloConnection's database and
// of their columns, and the statements that create them. Names are plain
// identifiers; statements quote them.
struct VayloDbConstants {
    // One period of the application's state; the end is -1 while it is open.
    struct AppStatesTable {
        static constexpr const char* name = "app_states";
        static constexpr const char* stateColumn = "state";
        static constexpr const char* startTsColumn = "start_ts";
        static constexpr const char* endTsColumn = "end_ts";
    };
    // One located point.
    struct LocationsTable {
        static constexpr const char* name = "locations";
        static constexpr const char* timestampColumn = "timestamp";
        static constexpr const char* providerColumn = "provider";
        static constexpr const char* latitudeColumn = "latitude";
        static constexpr const char* longitudeColumn = "longitude";
        static constexpr const char* altitudeColumn = "altitude";
        static constexpr const char* horizontalAccuracyColumn = "horizontal_accuracy";
        static constexpr const char* verticalAccuracyColumn = "vertical_accuracy";
        static constexpr const char* speedColumn = "speed";
        static constexpr const char* speedAccuracyColumn = "speed_accuracy";
        static constexpr const char* bearingColumn = "bearing";
        static constexpr const char* bearingAccuracyColumn = "bearing_accuracy";
    };
    // The open motion-analysis log; its id is the row id.
    struct MotionAnalysisTable {
        static constexpr const char* name = "motion_analysis";
        static constexpr const char* lastState = "last_state";
        static constexpr const char* startTsColumn = "start_ts";
        static constexpr const char* endTsColumn = "end_ts";
        static constexpr const char* lastLatitudeCoumn = "last_latitude";
        static constexpr const char* lastLongitudeColumn = "last_longitude";
        static constexpr const char* lastAltitudeColumn = "last_altitude";
        static constexpr const char* meanLatitudeColumn = "mean_latitude";
        static constexpr const char* meanLongitudeColumn = "mean_longitude";
        static constexpr const char* meanAltitudeColumn = "mean_altitude";
        static constexpr const char* locationCountColumn = "location_count";
        static constexpr const char* idColumn = "id";
    };
    // One place seen nearby during a period.
    struct NearbyPlacesTable {
        static constexpr const char* name = "nearby_places";
        static constexpr const char* placeIdColumn = "place_id";
        static constexpr const char* startTsColumn = "start_ts";
        static constexpr const char* endTsColumn = "end_ts";
        static constexpr const char* latitudeColumn = "latitude";
        static constexpr const char* longitudeColumn = "longitude";
        static constexpr const char* radiusColumn = "radius";
        static constexpr const char* distanceColumn = "distance";
    };
    // One saved motion context.
    struct MotionContextTable {
        static constexpr const char* name = "motion_contexts";
        static constexpr const char* typeColumn = "type";
        static constexpr const char* probaColumn = "proba";
        static constexpr const char* startTsColumn = "start_ts";
        static constexpr const char* endTsColumn = "end_ts";
    };

    // CREATE TABLE IF NOT EXISTS for the five tables (INTEGER affinity for
    // times, counts and the id, REAL for the other numbers, TEXT for texts;
    // no constraint beyond the motion-analysis id, an INTEGER PRIMARY KEY),
    // then CREATE INDEX IF NOT EXISTS on each table's window column (start,
    // or the location's timestamp). In that order; each runs alone.
    static const std::vector<std::string>& createStatements();
};

} // namespace vaylo

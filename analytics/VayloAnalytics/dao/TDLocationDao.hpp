#pragma once

#include "VayloAnalytics/model/motionanalysis/MotionAnalysisLocation.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace vaylo {

// The located points of the motion analysis, in the table
// VayloDbConstants::LocationsTable of VayloConnection's database.
//
// Windows: an operation that takes `startTs` and `endTs` works on the rows
// whose timestamp lies in [startTs, endTs], both bounds included; when
// either bound is missing, on every row.
//
// Every operation runs its one statement synchronously on
// VayloDbManager::dbQueue() and answers its result; on failure (logged at
// error level with SQLite's code and message) it answers the failure value
// given below and leaves the table as it was. Operations are virtual so that
// a test can put a failing store in place of one.
//
// Threads: any thread, except a block already running on the database queue.
// The store keeps no state.
class TDLocationDao {
public:
    TDLocationDao() = default;
    virtual ~TDLocationDao() = default;

    // The connection of VayloDbManager::shared(); null when it cannot be
    // opened.
    virtual sqlite3* databasePointer() const;

    // Inserts the location as it is. Answers its row id, or -1.
    virtual std::int64_t saveLocation(const MotionAnalysisLocation& location);
    // The locations of the window, by ascending timestamp, each built as the
    // initialiser builds one (the longitude brought into [-180, 180]). A row
    // that the analysis refuses (MotionAnalysisLocation::refusal(): a
    // latitude outside [-90, 90], a coordinate that is not finite or NULL)
    // is left out with a warning. Empty when the statement cannot be
    // prepared; the rows read so far when a step fails.
    virtual std::vector<std::shared_ptr<MotionAnalysisLocation>> getLocations(std::optional<std::int64_t> startTs,
                                                                              std::optional<std::int64_t> endTs);
    // Deletes the locations of the window. Answers false on failure.
    virtual bool deleteAllLocations(std::optional<std::int64_t> startTs, std::optional<std::int64_t> endTs);
    // Drops the table (VayloDbManager::dropTable), on the caller's thread.
    virtual bool drop();
};

} // namespace vaylo

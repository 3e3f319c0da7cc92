#pragma once

#include "VayloAnalytics/model/motionanalysis/NearbyPlace.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace vaylo {

// The places seen nearby, in the table VayloDbConstants::NearbyPlacesTable
// of VayloConnection's database. Its SQLite failure lines carry the source
// path "analytics/VayloAnalytics/dao/TDNearbyPlaceDao" (one e).
//
// Windows: an operation that takes `startTs` and `endTs` works on the rows
// whose start lies in [startTs, endTs], both bounds included (the end is
// never tested); when either bound is missing, on every row.
//
// Every operation runs its one statement synchronously on
// VayloDbManager::dbQueue() and answers its result; on failure (logged at
// error level with SQLite's code and message) it answers the failure value
// given below and leaves the table as it was. Operations are virtual so that
// a test can put a failing store in place of one.
//
// Threads: any thread, except a block already running on the database queue.
// The store keeps no state.
class TDNearbyPlaceeDao {
public:
    TDNearbyPlaceeDao() = default;
    virtual ~TDNearbyPlaceeDao() = default;

    // The connection of VayloDbManager::shared(); null when it cannot be
    // opened.
    virtual sqlite3* databasePointer() const;

    // Inserts the place. Answers its row id, or -1.
    virtual std::int64_t saveNearbyPlace(const NearbyPlace& nearbyPlace);
    // The places of the window, by ascending start. A row with a number that
    // is not finite (or NULL) is left out with a warning. Empty when the
    // statement cannot be prepared; the rows read so far when a step fails.
    virtual std::vector<std::shared_ptr<NearbyPlace>> getNearbyPlaces(std::optional<std::int64_t> startTs,
                                                                      std::optional<std::int64_t> endTs);
    // Deletes the places of the window. Answers false on failure.
    virtual bool deleteAllNearbyPlaces(std::optional<std::int64_t> startTs, std::optional<std::int64_t> endTs);
    // Drops the table (VayloDbManager::dropTable), on the caller's thread.
    virtual bool drop();
};

} // namespace vaylo

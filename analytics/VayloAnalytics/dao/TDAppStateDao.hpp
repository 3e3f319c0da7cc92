#pragma once

#include "VayloAnalytics/model/motionanalysis/AppState.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace vaylo {

// The application-state periods of the motion analysis, in the table
// VayloDbConstants::AppStatesTable of VayloConnection's database.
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
class TDAppStateDao {
public:
    TDAppStateDao() = default;
    virtual ~TDAppStateDao() = default;

    // The connection of VayloDbManager::shared(); null when it cannot be
    // opened.
    virtual sqlite3* databasePointer() const;

    // Inserts the period. Answers its row id, or -1.
    virtual std::int64_t saveAppState(const AppState& appState);
    // The periods of the window, by ascending start. A row whose state text
    // is not one of the three raw values is left out with an error line.
    // Empty when the statement cannot be prepared; the rows read so far when
    // a step fails.
    virtual std::vector<std::shared_ptr<AppState>> getAppStates(std::optional<std::int64_t> startTs,
                                                                std::optional<std::int64_t> endTs);
    // Gives every open period (end -1) the end `endTs`. Answers 101
    // (SQLite's done), also when none was open, or 0.
    virtual int updateUncompeleteAppStates(std::int64_t endTs);
    // Deletes the periods of the window, open ones too. Answers false on
    // failure.
    virtual bool deleteAllAppStates(std::optional<std::int64_t> startTs, std::optional<std::int64_t> endTs);
    // Drops the table (VayloDbManager::dropTable), on the caller's thread.
    virtual bool drop();
};

} // namespace vaylo

#pragma once

#include "VayloAnalytics/model/motionanalysis/MotionContextAnalysis.hpp"

#include <cstdint>
#include <memory>
#include <vector>

struct sqlite3;

namespace orvane {
class MotionContext;
}

namespace vaylo {

// A history of motion contexts, in the table
// VayloDbConstants::MotionContextTable of VayloConnection's database: per
// saved context, its most probable activity, that activity's probability,
// its starting date and its last update. Nothing in the kit uses it yet; the
// host may.
//
// Every operation runs its one statement synchronously on
// VayloDbManager::dbQueue() and answers its result; on failure (logged at
// error level with SQLite's code and message) it answers the failure value
// given below and leaves the table as it was.
//
// Threads: any thread, except a block already running on the database queue.
// The store keeps no state.
class TDMotionContextDao {
public:
    // A store, for tests (the kit makes none of its own).
    static std::shared_ptr<TDMotionContextDao> makeForTesting();
    virtual ~TDMotionContextDao() = default;

    // The connection of VayloDbManager::shared(); null when it cannot be
    // opened.
    virtual sqlite3* databasePointer() const;

    // Inserts the context: its most probable type (raw value) and
    // probability, its starting date and its last update. Answers the row
    // id, or -1.
    virtual std::int64_t saveMotionContext(const orvane::MotionContext& context);
    // Every row, by ascending start. A row whose type text is not one of the
    // eight raw values is left out with an error line. Empty when the
    // statement cannot be prepared; the rows read so far when a step fails.
    virtual std::vector<std::shared_ptr<MotionContextAnalysis>> getMotionContext();
    // Deletes every row. Answers true, also on an empty table, or false.
    virtual bool deleteAllMotions();
    // Drops the table (VayloDbManager::dropTable), on the caller's thread.
    virtual bool drop();

protected:
    TDMotionContextDao() = default;
};

} // namespace vaylo

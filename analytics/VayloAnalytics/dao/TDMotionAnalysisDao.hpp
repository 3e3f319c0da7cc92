#pragma once

#include "VayloAnalytics/model/motionanalysis/MotionAnalysisLog.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

struct sqlite3;

namespace vaylo {

// The open motion-analysis log, in the table
// VayloDbConstants::MotionAnalysisTable of VayloConnection's database; a
// log's id is its row id.
//
// Every operation runs its one statement synchronously on
// VayloDbManager::dbQueue() and answers its result; on failure (logged at
// error level with SQLite's code and message) it answers the failure value
// given below and leaves the table as it was. Operations are virtual so that
// a test can put a failing store in place of one.
//
// Threads: any thread, except a block already running on the database queue.
// The store keeps no state.
class TDMotionAnalysisDao {
public:
    // A log and its row id, as the open-log read answers them.
    using LastState = std::pair<std::shared_ptr<MotionAnalysisLog>, std::optional<std::int64_t>>;

    TDMotionAnalysisDao() = default;
    virtual ~TDMotionAnalysisDao() = default;

    // The connection of VayloDbManager::shared(); null when it cannot be
    // opened.
    virtual sqlite3* databasePointer() const;

    // Inserts the log. Answers its row id, or -1.
    virtual std::int64_t saveMotionAnalysis(const MotionAnalysisLog& motionAnalysisLog);
    // Rewrites every field of the row `id` with the log's. Answers 101
    // (SQLite's done), also when no row has that id, or 0.
    virtual int updateLastMotionAnalysisLog(std::int64_t id, const MotionAnalysisLog& motionAnalysisLog);
    // The newest row (the highest id): its log and its id. A row whose state
    // text is not one of the four raw values answers no log with its id,
    // with an error line. No log and no id when the table is empty or the
    // statement cannot be prepared.
    virtual LastState getLastMotionAnalysisState();
    // Deletes every row. Answers false on failure.
    virtual bool deleteAllMotionAnalysisLogs();
    // Deletes the row `logId`. Answers true, also when no row has that id, or
    // false.
    virtual bool deleteMotionAnalysisLog(std::int64_t logId);
    // Drops the table (VayloDbManager::dropTable), on the caller's thread.
    virtual bool drop();
};

} // namespace vaylo

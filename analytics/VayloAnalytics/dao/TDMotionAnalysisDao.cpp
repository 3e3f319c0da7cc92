/*
 * Implements the motion-analysis log store over VayloConnection's database. The insert and update
 * texts list the same ten columns in the same order, so one binder, bindLog, fills parameters 1 to
 * 10 for both, and the update's row id goes last as parameter 11. Reads take only the newest row,
 * the one with the highest id. Every operation prepares and steps one StoreStatement inside
 * StoreStatement::run on the database queue. Prepare and step failures are logged with SQLite's
 * code and message, and the operation answers its failure value. Updates and deletes report
 * success even when no row matched.
 */
#include "VayloAnalytics/dao/TDMotionAnalysisDao.hpp"

#include "VayloAnalytics/dao/StoreStatement.hpp"
#include "VayloConnection/VayloDbConstants.hpp"
#include "platform/NoDestructor.hpp"

#include <sqlite3.h>

namespace vaylo {
namespace {

constexpr const char* kLogSource = "analytics/VayloAnalytics/dao/TDMotionAnalysisDao";
using MotionAnalysisTable = VayloDbConstants::MotionAnalysisTable;

// Error level, this file's source name, and the caller's function and line.
void logAnalysisError(orvane::LogItems items, const char* function, int line) {
    orvane::GlobalLogger::shared().error([&] { return std::move(items); }, kLogSource, function, line);
}

// Binds the log's ten fields from parameter 1 on, in the insert's order.
void bindLog(StoreStatement& statement, const MotionAnalysisLog& log) {
    // The parameter order follows analysisInsertSql and analysisUpdateSql; moving a bind here
    // without moving its column in both texts stores the value under the wrong column.
    statement.bind(1, log.getLastStateValue());
    statement.bind(2, log.getStartTs());
    statement.bind(3, log.getEndTs());
    statement.bind(4, log.getLastLat());
    statement.bind(5, log.getLastLng());
    statement.bind(6, log.getLastAlt());
    statement.bind(7, log.getMeanLat());
    statement.bind(8, log.getMeanLng());
    statement.bind(9, log.getMeanAlt());
    // The count goes through whichever bind overload its getter's type selects.
    statement.bind(10, log.getLocationsCount());
}

const std::string& analysisInsertSql() {
    // Ten columns and ten placeholders, in bindLog's order.
    static const platform::NoDestructor<std::string> sqlText(
        std::string("INSERT INTO \"") + MotionAnalysisTable::name + "\" (" + MotionAnalysisTable::lastState + ", " +
        MotionAnalysisTable::startTsColumn + ", " + MotionAnalysisTable::endTsColumn + ", " +
        MotionAnalysisTable::lastLatitudeCoumn + ", " + MotionAnalysisTable::lastLongitudeColumn + ", " +
        MotionAnalysisTable::lastAltitudeColumn + ", " + MotionAnalysisTable::meanLatitudeColumn + ", " +
        MotionAnalysisTable::meanLongitudeColumn + ", " + MotionAnalysisTable::meanAltitudeColumn + ", " +
        MotionAnalysisTable::locationCountColumn + ") VALUES (?,?,?,?,?,?,?,?,?,?)");
    return *sqlText;
}

const std::string& analysisUpdateSql() {
    // The same ten columns as the insert, then the id in the WHERE clause as parameter 11; no row
    // changes when the id is absent.
    static const platform::NoDestructor<std::string> sqlText(
        std::string("UPDATE `") + MotionAnalysisTable::name + "` SET " + MotionAnalysisTable::lastState + " = ?, " +
        MotionAnalysisTable::startTsColumn + " = ?, " + MotionAnalysisTable::endTsColumn + " = ?, " +
        MotionAnalysisTable::lastLatitudeCoumn + " = ?, " + MotionAnalysisTable::lastLongitudeColumn + " = ?, " +
        MotionAnalysisTable::lastAltitudeColumn + " = ?, " + MotionAnalysisTable::meanLatitudeColumn + " = ?, " +
        MotionAnalysisTable::meanLongitudeColumn + " = ?, " + MotionAnalysisTable::meanAltitudeColumn + " = ?, " +
        MotionAnalysisTable::locationCountColumn + " = ? WHERE " + MotionAnalysisTable::idColumn + " = ?");
    return *sqlText;
}

const std::string& analysisSelectLastSql() {
    // Column order read by getLastMotionAnalysisState: 0 start, 1 state, 2 end, 3 to 5 the last
    // latitude, longitude and altitude, 6 to 8 the means, 9 the count, 10 the id. Highest id first
    // with LIMIT 1 gives only the newest row; WHERE 1 matches every row.
    static const platform::NoDestructor<std::string> sqlText(
        std::string("SELECT ") + MotionAnalysisTable::startTsColumn + ", " + MotionAnalysisTable::lastState + ", " +
        MotionAnalysisTable::endTsColumn + ", " + MotionAnalysisTable::lastLatitudeCoumn + ", " +
        MotionAnalysisTable::lastLongitudeColumn + ", " + MotionAnalysisTable::lastAltitudeColumn + ", " +
        MotionAnalysisTable::meanLatitudeColumn + ", " + MotionAnalysisTable::meanLongitudeColumn + ", " +
        MotionAnalysisTable::meanAltitudeColumn + ", " + MotionAnalysisTable::locationCountColumn + ", " +
        MotionAnalysisTable::idColumn + " FROM \"" + MotionAnalysisTable::name + "\" WHERE 1 ORDER BY " +
        MotionAnalysisTable::idColumn + " DESC LIMIT 1");
    return *sqlText;
}

const std::string& analysisDeleteAllSql() {
    // WHERE 1 matches every row, so the whole table is emptied.
    static const platform::NoDestructor<std::string> sqlText(std::string("DELETE FROM `") + MotionAnalysisTable::name +
                                                             "` WHERE 1");
    return *sqlText;
}

const std::string& analysisDeleteByIdSql() {
    static const platform::NoDestructor<std::string> sqlText(std::string("DELETE FROM `") + MotionAnalysisTable::name +
                                                             "` WHERE " + MotionAnalysisTable::idColumn + " = ?");
    return *sqlText;
}

// Made while the library loads, before any thread could fork.
[[maybe_unused]] const bool kAnalysisSqlMadeAtLoad = (analysisInsertSql(), analysisUpdateSql(), analysisSelectLastSql(),
                                                      analysisDeleteAllSql(), analysisDeleteByIdSql(), true);

} // namespace

sqlite3* TDMotionAnalysisDao::databasePointer() const {
    return VayloDbManager::shared()->databasePointer();
}

std::int64_t TDMotionAnalysisDao::saveMotionAnalysis(const MotionAnalysisLog& motionAnalysisLog) {
    // -1 is the answer both when the block does not run and when the prepare or step fails.
    return StoreStatement::run<std::int64_t>(-1, [&](sqlite3* db) -> std::int64_t {
        const std::string& sql = analysisInsertSql();
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logAnalysisError(statement.failure("INSERT statement could not be prepared - returned result: ",
                                               statement.prepareResult()),
                             "saveMotionAnalysis(motionAnalysisLog:)", __LINE__);
            return -1;
        }
        // All ten parameters come from bindLog; a failed bind is reported by the step below.
        bindLog(statement, motionAnalysisLog);
        const int rc = statement.step();
        if (rc != SQLITE_DONE) {
            logAnalysisError(
                statement.failure("INSERT statement could not be executed - step operation returned result: ", rc),
                "saveMotionAnalysis(motionAnalysisLog:)", __LINE__);
            return -1;
        }
        // Read with the connection's mutex still held, so it is this insert's row id.
        return statement.lastInsertRowId();
    });
}

int TDMotionAnalysisDao::updateLastMotionAnalysisLog(std::int64_t id, const MotionAnalysisLog& motionAnalysisLog) {
    // 0 answers a failure; success answers SQLITE_DONE, which is 101.
    return StoreStatement::run<int>(0, [&](sqlite3* db) {
        const std::string& sql = analysisUpdateSql();
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logAnalysisError(
                statement.failure("impossible to update Motion Analysis Log - Statement count not prepared, result = ",
                                  statement.prepareResult()),
                "updateLastMotionAnalysisLog(_:motionAnalysisLog:)", __LINE__);
            return 0;
        }
        bindLog(statement, motionAnalysisLog);
        // The id follows the ten log fields because the WHERE clause comes last in the update
        // text.
        statement.bind(11, id);
        const int rc = statement.step();
        if (rc != SQLITE_DONE) {
            logAnalysisError(
                statement.failure(
                    "impossible to update Motion Analysis Log - step operation returned the following result = ", rc),
                "updateLastMotionAnalysisLog(_:motionAnalysisLog:)", __LINE__);
            return 0;
        }
        // 101 whenever the step is done, also when no row has the id.
        return SQLITE_DONE;
    });
}

TDMotionAnalysisDao::LastState TDMotionAnalysisDao::getLastMotionAnalysisState() {
    // The failure value is an empty LastState, the same value answered for an empty table.
    return StoreStatement::run<LastState>({}, [&](sqlite3* db) -> LastState {
        const std::string& sql = analysisSelectLastSql();
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logAnalysisError(
                statement.failure("impossible to get MotionAnalysisState - Statement count not prepared, result = ",
                                  statement.prepareResult()),
                "getLastMotionAnalysisState()", __LINE__);
            return {};
        }
        // An empty table and a step error both end here, without a log line.
        if (statement.step() != SQLITE_ROW) return {};
        // The id is read before the state is checked, so a row with an unknown state still answers
        // its id, with a null log.
        const std::int64_t id = statement.int64(10);
        const std::string stateText = statement.text(1);
        const auto state = motionAnalysisLogStateFromRawValue(stateText);
        if (!state) {
            logAnalysisError(
                {"returned state value ", stateText,
                 " not recognized, value does not match one of the possible MotionAnalysisLogState raw values"},
                "getLastMotionAnalysisState()", __LINE__);
            return {nullptr, id};
        }
        // The constructor order differs from the select's: start, end, last latitude, longitude,
        // altitude, the three means, the count, then the parsed state. int64() reads NULL times
        // and a NULL count as 0; number() reads NULL coordinates as NaN.
        auto log = std::make_shared<MotionAnalysisLog>(
            statement.int64(0), statement.int64(2), statement.number(3), statement.number(4), statement.number(5),
            statement.number(6), statement.number(7), statement.number(8), statement.int64(9), *state);
        return {std::move(log), id};
    });
}

bool TDMotionAnalysisDao::deleteAllMotionAnalysisLogs() {
    return StoreStatement::run<bool>(false, [&](sqlite3* db) {
        const std::string& sql = analysisDeleteAllSql();
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logAnalysisError(
                statement.failure(
                    "impossible to delete all MotionAnalysisLogs - Statement count not prepared, result = ",
                    statement.prepareResult()),
                "deleteAllMotionAnalysisLogs()", __LINE__);
            return false;
        }
        const int rc = statement.step();
        if (rc != SQLITE_DONE) {
            logAnalysisError(
                statement.failure(
                    "impossible to delete all MotionAnalysisLogs - step operation returned the following result = ",
                    rc),
                "deleteAllMotionAnalysisLogs()", __LINE__);
            return false;
        }
        // true also when the table was already empty.
        return true;
    });
}

bool TDMotionAnalysisDao::deleteMotionAnalysisLog(std::int64_t logId) {
    return StoreStatement::run<bool>(false, [&](sqlite3* db) {
        const std::string& sql = analysisDeleteByIdSql();
        StoreStatement statement(db, sql);
        // Made before the prepare check, so both failure messages carry the id.
        const std::string id = std::to_string(logId);
        if (!statement.prepared()) {
            logAnalysisError(statement.failure("impossible to delete MotionAnalysisLogs with id " + id +
                                                   " - Statement count not prepared, result = ",
                                               statement.prepareResult()),
                             "deleteMotionAnalysisLog(logId:)", __LINE__);
            return false;
        }
        // Bound as an integer, not through the id text.
        statement.bind(1, logId);
        const int rc = statement.step();
        if (rc != SQLITE_DONE) {
            logAnalysisError(statement.failure("impossible to delete MotionAnalysisLog with id " + id +
                                                   " - step operation returned the following result = ",
                                               rc),
                             "deleteMotionAnalysisLog(logId:)", __LINE__);
            return false;
        }
        // true also when no row has the id.
        return true;
    });
}

bool TDMotionAnalysisDao::drop() {
    // On the caller's thread, outside run() and any StoreStatement mutex.
    return VayloDbManager::shared()->dropTable(MotionAnalysisTable::name);
}

} // namespace vaylo

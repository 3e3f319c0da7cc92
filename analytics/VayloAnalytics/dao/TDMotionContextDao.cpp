/*
 * Stores motion contexts in one SQLite table and reads them back. saveMotionContext reduces a
 * context to its most probable type's raw text, that type's probability and two timestamps;
 * getMotionContext turns rows back into MotionContextAnalysis values; deleteAllMotions empties the
 * table. Each of these runs one prepared statement inside StoreStatement::run, passing the value
 * to answer on failure, and logs SQLite failures through logContextError. The SQL texts are built
 * once from the table's column names and shared by every call, while drop goes straight to
 * VayloDbManager.
 */
#include "VayloAnalytics/dao/TDMotionContextDao.hpp"

#include "OrvaneProvider/context/model/motion/MotionContext.hpp"
#include "VayloAnalytics/dao/StoreStatement.hpp"
#include "VayloConnection/VayloDbConstants.hpp"
#include "platform/NoDestructor.hpp"

#include <sqlite3.h>

namespace vaylo {
namespace {

constexpr const char* kLogSource = "analytics/VayloAnalytics/dao/TDMotionContextDao";
using MotionContextTable = VayloDbConstants::MotionContextTable;

// Every SQLite failure of this store is logged at error level under kLogSource: the items are
// moved into the callback handed to the logger, along with the caller's function label and line.
void logContextError(orvane::LogItems items, const char* function, int line) {
    orvane::GlobalLogger::shared().error([&] { return std::move(items); }, kLogSource, function, line);
}

const std::string& contextInsertSql() {
    // NoDestructor keeps the text alive and never destroys it, so the reference handed out stays
    // valid for every later call. The column order here is the bind order used by
    // saveMotionContext.
    static const platform::NoDestructor<std::string> sqlText(
        std::string("INSERT INTO \"") + MotionContextTable::name + "\" (" + MotionContextTable::typeColumn + ", " +
        MotionContextTable::probaColumn + ", " + MotionContextTable::startTsColumn + ", " +
        MotionContextTable::endTsColumn + ") VALUES (?,?,?,?)");
    return *sqlText;
}

const std::string& contextSelectSql() {
    // Columns are read back by index in this order: type 0, probability 1, start 2, end 3.
    // Ascending start puts the oldest context first.
    static const platform::NoDestructor<std::string> sqlText(
        std::string("SELECT ") + MotionContextTable::typeColumn + ", " + MotionContextTable::probaColumn + ", " +
        MotionContextTable::startTsColumn + ", " + MotionContextTable::endTsColumn + " FROM \"" +
        MotionContextTable::name + "\" ORDER BY " + MotionContextTable::startTsColumn + " ASC");
    return *sqlText;
}

const std::string& contextDeleteAllSql() {
    static const platform::NoDestructor<std::string> sqlText(std::string("DELETE FROM `") + MotionContextTable::name +
                                                             "`");
    return *sqlText;
}

// Made while the library loads, before any thread could fork.
[[maybe_unused]] const bool kContextSqlMadeAtLoad =
    (contextInsertSql(), contextSelectSql(), contextDeleteAllSql(), true);

// Reaches the protected constructor.
class ContextDaoForTesting final : public TDMotionContextDao {};

} // namespace

std::shared_ptr<TDMotionContextDao> TDMotionContextDao::makeForTesting() {
    return std::make_shared<ContextDaoForTesting>();
}

sqlite3* TDMotionContextDao::databasePointer() const {
    return VayloDbManager::shared()->databasePointer();
}

std::int64_t TDMotionContextDao::saveMotionContext(const orvane::MotionContext& context) {
    // The most probable entry is dereferenced without a check, so the context must have one.
    const auto& mostProbable = context.getMostProbable();
    return StoreStatement::run<std::int64_t>(-1, [&](sqlite3* db) -> std::int64_t {
        const std::string& sql = contextInsertSql();
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logContextError(statement.failure("INSERT statement could not be prepared - returned result: ",
                                              statement.prepareResult()),
                            "saveMotionContext(context:)", __LINE__);
            return -1;
        }
        // The type is stored as its raw text, which getMotionContext maps back with
        // motionTypeFromRawValue. The starting date goes to the start column and the last update
        // to the end column.
        statement.bind(1, orvane::toRawValue(mostProbable->getType()));
        statement.bind(2, mostProbable->getProba());
        statement.bind(3, context.getStartingDate());
        statement.bind(4, context.getLastUpdate());
        const int rc = statement.step();
        if (rc != SQLITE_DONE) {
            logContextError(
                statement.failure("INSERT statement could not be executed - step operation returned result: ", rc),
                "saveMotionContext(context:)", __LINE__);
            return -1;
        }
        // This is the id SQLite gave the new row, read on the same connection right after the
        // step.
        return statement.lastInsertRowId();
    });
}

std::vector<std::shared_ptr<MotionContextAnalysis>> TDMotionContextDao::getMotionContext() {
    using Rows = std::vector<std::shared_ptr<MotionContextAnalysis>>;
    return StoreStatement::run<Rows>({}, [&](sqlite3* db) {
        Rows rows;
        const std::string& sql = contextSelectSql();
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logContextError(
                statement.failure("impossible to get motion contexts - Statement count not prepared, result = ",
                                  statement.prepareResult()),
                "getMotionContext()", __LINE__);
            return rows;
        }
        // Any step result other than a row ends the loop, SQLITE_DONE and errors alike, so a
        // failing step answers the rows already collected without logging.
        while (statement.step() == SQLITE_ROW) {
            const std::string typeText = statement.text(0);
            const auto type = orvane::motionTypeFromRawValue(typeText);
            if (!type) {
                logContextError({"returned type value ", typeText,
                                 " not recognized, value does not match one of the possible MotionType raw values"},
                                "getMotionContext()", __LINE__);
                // An unknown type skips only that row; the rows after it are still read.
                continue;
            }
            rows.push_back(std::make_shared<MotionContextAnalysis>(*type, statement.number(1), statement.int64(2),
                                                                   statement.int64(3)));
        }
        return rows;
    });
}

// With no WHERE clause the step answers SQLITE_DONE whether or not there were rows, so an empty
// table also yields true.
bool TDMotionContextDao::deleteAllMotions() {
    return StoreStatement::run<bool>(false, [&](sqlite3* db) {
        const std::string& sql = contextDeleteAllSql();
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logContextError(
                statement.failure("impossible to delete all motions - Statement count not prepared, result = ",
                                  statement.prepareResult()),
                "deleteAllMotions()", __LINE__);
            return false;
        }
        const int rc = statement.step();
        if (rc != SQLITE_DONE) {
            logContextError(
                statement.failure("impossible to delete all motions - step operation returned the following result = ",
                                  rc),
                "deleteAllMotions()", __LINE__);
            return false;
        }
        return true;
    });
}

// This is not wrapped in StoreStatement::run, so it runs on the caller's thread and logs nothing
// here.
bool TDMotionContextDao::drop() {
    return VayloDbManager::shared()->dropTable(MotionContextTable::name);
}

} // namespace vaylo

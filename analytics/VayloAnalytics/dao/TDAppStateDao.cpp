/*
 * Implements the app-state store over VayloConnection's database. Each SQL text is built once from
 * the table's column constants and kept for later calls. Each operation picks its text, then hands
 * a block to StoreStatement::run, which runs it synchronously on the database queue. The block's
 * StoreStatement holds the connection's mutex until the block returns. Prepare and step failures
 * are logged through logError with SQLite's code and message, and the operation answers its
 * failure value.
 */
#include "VayloAnalytics/dao/TDAppStateDao.hpp"

#include "VayloAnalytics/dao/StoreStatement.hpp"
#include "VayloAnalytics/dao/WindowClause.hpp"
#include "VayloConnection/VayloDbConstants.hpp"
#include "platform/NoDestructor.hpp"

#include <sqlite3.h>

namespace vaylo {
namespace {

constexpr const char* kLogSource = "analytics/VayloAnalytics/dao/TDAppStateDao";
using AppStatesTable = VayloDbConstants::AppStatesTable;

// Hands the items to the global logger at error level, with this file's source name and the
// caller's function and line.
void logError(orvane::LogItems items, const char* function, int line) {
    orvane::GlobalLogger::shared().error([&] { return std::move(items); }, kLogSource, function, line);
}

const std::string& appStateInsertSql() {
    // The column order state, start, end fixes parameters 1 to 3 as bound in saveAppState.
    static const platform::NoDestructor<std::string> sqlText(
        std::string("INSERT INTO \"") + AppStatesTable::name + "\" (" + AppStatesTable::stateColumn + ", " +
        AppStatesTable::startTsColumn + ", " + AppStatesTable::endTsColumn + ") VALUES (?,?,?)");
    return *sqlText;
}

const std::string& appStateSelectSql(bool bounded) {
    // Selects start, state, end, so getAppStates reads the start at column 0, the state text at 1
    // and the end at 2; the unbounded and the bounded text are built together.
    static const platform::NoDestructor<WindowClause::Texts> texts(
        WindowClause::selectTexts(std::string(AppStatesTable::startTsColumn) + ", " + AppStatesTable::stateColumn +
                                      ", " + AppStatesTable::endTsColumn,
                                  AppStatesTable::name, AppStatesTable::startTsColumn));
    // window.bounded() is the index, so element 1 is the text for a bounded window and element 0
    // the text for any other.
    return (*texts)[bounded];
}

const std::string& appStateCloseOpenSql() {
    // Closes every open period, marked by end -1, with one end value bound as parameter 1; rows
    // that are already closed are left as they are.
    static const platform::NoDestructor<std::string> sqlText(std::string("UPDATE \"") + AppStatesTable::name +
                                                             "\" SET " + AppStatesTable::endTsColumn + " = ? WHERE (" +
                                                             AppStatesTable::endTsColumn + " == -1)");
    return *sqlText;
}

const std::string& appStateDeleteSql(bool bounded) {
    static const platform::NoDestructor<WindowClause::Texts> texts(
        WindowClause::deleteTexts(AppStatesTable::name, AppStatesTable::startTsColumn));
    return (*texts)[bounded];
}

// Made while the library loads, before any thread could fork.
[[maybe_unused]] const bool kAppStateSqlMadeAtLoad =
    (appStateInsertSql(), appStateSelectSql(false), appStateCloseOpenSql(), appStateDeleteSql(false), true);

} // namespace

sqlite3* TDAppStateDao::databasePointer() const {
    return VayloDbManager::shared()->databasePointer();
}

std::int64_t TDAppStateDao::saveAppState(const AppState& appState) {
    return StoreStatement::run<std::int64_t>(-1, [&](sqlite3* db) -> std::int64_t {
        const std::string& sql = appStateInsertSql();
        // The statement lives until the block returns, so it is finalized and the mutex released
        // before run() hands back the answer.
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logError(statement.failure("INSERT statement could not be prepared - returned result: ",
                                       statement.prepareResult()),
                     "saveAppState(appState:)", __LINE__);
            return -1;
        }
        statement.bind(1, appState.getStateValue());
        statement.bind(2, appState.getStartTs());
        statement.bind(3, appState.getEndTs());
        // A failed bind comes back here as its own code, so it is logged as a failed step.
        const int rc = statement.step();
        if (rc != SQLITE_DONE) {
            logError(statement.failure("INSERT statement could not be executed - step operation returned result: ", rc),
                     "saveAppState(appState:)", __LINE__);
            return -1;
        }
        // Read while the statement still holds the connection's mutex, so no other insert on the
        // connection can have changed it.
        return statement.lastInsertRowId();
    });
}

std::vector<std::shared_ptr<AppState>> TDAppStateDao::getAppStates(std::optional<std::int64_t> startTs,
                                                                   std::optional<std::int64_t> endTs) {
    // The window and its text are chosen on the caller's thread; the block captures them by
    // reference, which holds because run() waits for the block.
    const WindowClause window(startTs, endTs);
    const std::string& sql = appStateSelectSql(window.bounded());
    using Rows = std::vector<std::shared_ptr<AppState>>;
    return StoreStatement::run<Rows>({}, [&](sqlite3* db) {
        Rows rows;
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logError(statement.failure("impossible to get AppState - Statement count not prepared, result = ",
                                       statement.prepareResult()),
                     "getAppStates(startTs:endTs:)", __LINE__);
            return rows;
        }
        window.bind(statement, 1);
        // Stops at DONE or at any error code; after an error the rows read so far are answered
        // without a log line.
        while (statement.step() == SQLITE_ROW) {
            const std::string stateText = statement.text(1);
            const auto state = motionAnalysisAppStateFromRawValue(stateText);
            if (!state) {
                logError({"returned state value ", stateText,
                          " not recognized, value does not match one of the possible MotionAnalysisAppState raw "
                          "values"},
                         "getAppStates(startTs:endTs:)", __LINE__);
                continue;
            }
            // The start comes from column 0 and the end from column 2; a NULL in either reads as
            // 0.
            rows.push_back(std::make_shared<AppState>(*state, statement.int64(0), statement.int64(2)));
        }
        return rows;
    });
}

int TDAppStateDao::updateUncompeleteAppStates(std::int64_t endTs) {
    const std::string& sql = appStateCloseOpenSql();
    return StoreStatement::run<int>(0, [&](sqlite3* db) {
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logError(statement.failure("impossible to update App State - Statement count not prepared, result = ",
                                       statement.prepareResult()),
                     "updateUncompeleteAppStates(endTs:)", __LINE__);
            return 0;
        }
        // endTs becomes the new end; an endTs of -1 would leave those rows marked open.
        statement.bind(1, endTs);
        const int rc = statement.step();
        if (rc != SQLITE_DONE) {
            logError(statement.failure(
                         "impossible to update App State - step operation returned the following result = ", rc),
                     "updateUncompeleteAppStates(endTs:)", __LINE__);
            return 0;
        }
        return SQLITE_DONE;
    });
}

bool TDAppStateDao::deleteAllAppStates(std::optional<std::int64_t> startTs, std::optional<std::int64_t> endTs) {
    const WindowClause window(startTs, endTs);
    const std::string& sql = appStateDeleteSql(window.bounded());
    return StoreStatement::run<bool>(false, [&](sqlite3* db) {
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logError(statement.failure("impossible to delete all AppStates - Statement count not prepared, result = ",
                                       statement.prepareResult()),
                     "deleteAllAppStates(startTs:endTs:)", __LINE__);
            return false;
        }
        window.bind(statement, 1);
        const int rc = statement.step();
        if (rc != SQLITE_DONE) {
            logError(statement.failure(
                         "impossible to delete all AppStates - step operation returned the following result = ", rc),
                     "deleteAllAppStates(startTs:endTs:)", __LINE__);
            return false;
        }
        // true also when no row lay in the window.
        return true;
    });
}

bool TDAppStateDao::drop() {
    // Runs outside run(), so it takes neither the queue nor a StoreStatement's mutex.
    return VayloDbManager::shared()->dropTable(AppStatesTable::name);
}

} // namespace vaylo

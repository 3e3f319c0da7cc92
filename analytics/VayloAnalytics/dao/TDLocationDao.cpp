/*
 * Implements the location store over VayloConnection's database. One column list, in the table's
 * order, feeds both the insert and the select texts, so parameter n of the insert and column n-1
 * of the select name the same field. Each operation builds or reuses its text and runs one
 * StoreStatement inside StoreStatement::run on the database queue. When a prepare or step fails,
 * it logs and answers the failure value. Reading back rebuilds each location through its
 * initialiser and drops the ones it refuses, with a warning.
 */
#include "VayloAnalytics/dao/TDLocationDao.hpp"

#include "VayloAnalytics/dao/StoreStatement.hpp"
#include "VayloAnalytics/dao/WindowClause.hpp"
#include "VayloConnection/VayloDbConstants.hpp"
#include "platform/NoDestructor.hpp"

#include <sqlite3.h>

namespace vaylo {
namespace {

constexpr const char* kLogSource = "analytics/VayloAnalytics/dao/TDLocationDao";
using LocationsTable = VayloDbConstants::LocationsTable;

// Error level, this file's source name, and the caller's function and line, as in the other
// stores' loggers.
void logLocationError(orvane::LogItems items, const char* function, int line) {
    orvane::GlobalLogger::shared().error([&] { return std::move(items); }, kLogSource, function, line);
}

// The eleven columns in the table's order.
std::string columnList() {
    // Built fresh on each call; only the first build of each cached text calls it. Example:
    // latitude is third, so it is parameter 3 of the insert and column 2 of the select.
    return std::string(LocationsTable::timestampColumn) + ", " + LocationsTable::providerColumn + ", " +
           LocationsTable::latitudeColumn + ", " + LocationsTable::longitudeColumn + ", " +
           LocationsTable::altitudeColumn + ", " + LocationsTable::horizontalAccuracyColumn + ", " +
           LocationsTable::verticalAccuracyColumn + ", " + LocationsTable::speedColumn + ", " +
           LocationsTable::speedAccuracyColumn + ", " + LocationsTable::bearingColumn + ", " +
           LocationsTable::bearingAccuracyColumn;
}

const std::string& locationInsertSql() {
    // Eleven placeholders, one for each column of columnList(), in its order.
    static const platform::NoDestructor<std::string> sqlText(std::string("INSERT INTO \"") + LocationsTable::name +
                                                             "\" (" + columnList() +
                                                             ") VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    return *sqlText;
}

const std::string& locationSelectSql(bool bounded) {
    // Windows on the timestamp column; element 1 is the text for a bounded window and element 0
    // the text for any other.
    static const platform::NoDestructor<WindowClause::Texts> texts(
        WindowClause::selectTexts(columnList(), LocationsTable::name, LocationsTable::timestampColumn));
    return (*texts)[bounded];
}

const std::string& locationDeleteSql(bool bounded) {
    // Deletes by the same timestamp window as the select.
    static const platform::NoDestructor<WindowClause::Texts> texts(
        WindowClause::deleteTexts(LocationsTable::name, LocationsTable::timestampColumn));
    return (*texts)[bounded];
}

// Made while the library loads, before any thread could fork.
[[maybe_unused]] const bool kLocationSqlMadeAtLoad =
    (locationInsertSql(), locationSelectSql(false), locationDeleteSql(false), true);

} // namespace

sqlite3* TDLocationDao::databasePointer() const {
    return VayloDbManager::shared()->databasePointer();
}

std::int64_t TDLocationDao::saveLocation(const MotionAnalysisLocation& location) {
    // The insert text is fetched inside the block; after the first call this only returns the
    // cached text.
    return StoreStatement::run<std::int64_t>(-1, [&](sqlite3* db) -> std::int64_t {
        const std::string& sql = locationInsertSql();
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logLocationError(statement.failure("INSERT statement could not be prepared - returned result: ",
                                               statement.prepareResult()),
                             "saveLocation(location:)", __LINE__);
            return -1;
        }
        statement.bind(1, location.getTimestamp());
        // The provider is bound as UTF-8 text; each other field goes through the overload that its
        // getter's type selects.
        statement.bind(2, location.getProvider());
        statement.bind(3, location.getLat());
        statement.bind(4, location.getLng());
        statement.bind(5, location.getAlt());
        statement.bind(6, location.getHorizontalAccuracy());
        statement.bind(7, location.getVerticalAccuracy());
        statement.bind(8, location.getSpeed());
        statement.bind(9, location.getSpeedAccuracy());
        statement.bind(10, location.getBearing());
        statement.bind(11, location.getBearingAccuracy());
        // A bind that failed earlier surfaces here as its own code and is logged as a failed
        // execution.
        const int rc = statement.step();
        if (rc != SQLITE_DONE) {
            logLocationError(
                statement.failure("INSERT statement could not be executed - step operation returned result: ", rc),
                "saveLocation(location:)", __LINE__);
            return -1;
        }
        // Taken while the mutex is still held, so it is this insert's row id.
        return statement.lastInsertRowId();
    });
}

std::vector<std::shared_ptr<MotionAnalysisLocation>> TDLocationDao::getLocations(std::optional<std::int64_t> startTs,
                                                                                 std::optional<std::int64_t> endTs) {
    // The window and its text are settled before the queue is entered and are captured by
    // reference for the synchronous block.
    const WindowClause window(startTs, endTs);
    const std::string& sql = locationSelectSql(window.bounded());
    using Rows = std::vector<std::shared_ptr<MotionAnalysisLocation>>;
    return StoreStatement::run<Rows>({}, [&](sqlite3* db) {
        Rows rows;
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logLocationError(statement.failure("impossible to get Location - Statement count not prepared, result = ",
                                               statement.prepareResult()),
                             "getLocations(startTs:endTs:)", __LINE__);
            return rows;
        }
        window.bind(statement, 1);
        // Ends at DONE or at any error; the rows gathered until then are answered.
        while (statement.step() == SQLITE_ROW) {
            // Columns: timestamp, provider, lat, lng, alt, horizontal and
            // vertical accuracy, speed, speed accuracy, bearing, bearing
            // accuracy; the initialiser takes vertical before horizontal.
            auto location = std::make_shared<MotionAnalysisLocation>(
                statement.text(1), statement.int64(0), statement.number(2), statement.number(3), statement.number(4),
                statement.number(6), statement.number(5), statement.number(7), statement.number(8), statement.number(9),
                statement.number(10));
            // number() reads NULL coordinates as NaN, so refusal() can tell them apart from 0, and
            // such a row is skipped rather than returned as a point at 0.
            if (auto refused = location->refusal()) {
                orvane::GlobalLogger::shared().warning(
                    [&] {
                        // The warning names the row by its timestamp and gives refusal()'s reason.
                        return orvane::LogItems{"stored location at ", std::to_string(location->getTimestamp()),
                                                " skipped: ", *refused};
                    },
                    kLogSource, "getLocations(startTs:endTs:)", __LINE__);
                continue;
            }
            rows.push_back(std::move(location));
        }
        return rows;
    });
}

bool TDLocationDao::deleteAllLocations(std::optional<std::int64_t> startTs, std::optional<std::int64_t> endTs) {
    const WindowClause window(startTs, endTs);
    const std::string& sql = locationDeleteSql(window.bounded());
    return StoreStatement::run<bool>(false, [&](sqlite3* db) {
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logLocationError(
                statement.failure("impossible to delete all Locations - Statement count not prepared, result = ",
                                  statement.prepareResult()),
                "deleteAllLocations(startTs:endTs:)", __LINE__);
            return false;
        }
        window.bind(statement, 1);
        const int rc = statement.step();
        if (rc != SQLITE_DONE) {
            logLocationError(
                statement.failure(
                    "impossible to delete all Locations - step operation returned the following result = ", rc),
                "deleteAllLocations(startTs:endTs:)", __LINE__);
            return false;
        }
        // true also when no row lay in the window.
        return true;
    });
}

bool TDLocationDao::drop() {
    // Runs on the caller's thread, outside run() and any StoreStatement mutex.
    return VayloDbManager::shared()->dropTable(LocationsTable::name);
}

} // namespace vaylo

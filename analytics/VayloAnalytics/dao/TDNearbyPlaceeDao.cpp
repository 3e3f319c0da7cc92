/*
 * Keeps the places seen nearby in one SQLite table. saveNearbyPlace inserts one row,
 * getNearbyPlaces reads the rows of a start window back as NearbyPlace values,
 * deleteAllNearbyPlaces removes that window's rows, and drop removes the table. For each windowed
 * statement, WindowClause builds a pair of SQL texts once, with and without bounds; a call builds
 * a WindowClause from its bounds, picks the matching text and binds the bounds from parameter 1.
 * Each statement runs inside StoreStatement::run with its failure value. SQLite failures are
 * logged at error level under the older source name, while skipped rows are warnings under
 * kLogSource.
 */
#include "VayloAnalytics/dao/TDNearbyPlaceeDao.hpp"

#include "VayloAnalytics/dao/StoreStatement.hpp"
#include "VayloAnalytics/dao/WindowClause.hpp"
#include "VayloConnection/VayloDbConstants.hpp"
#include "platform/NoDestructor.hpp"

#include <sqlite3.h>

namespace vaylo {
namespace {

constexpr const char* kLogSource = "analytics/VayloAnalytics/dao/TDNearbyPlaceeDao";
// The store's SQLite failure lines keep the name it has always logged under.
constexpr const char* kLogSourceOfNearbyPlaceDao = "analytics/VayloAnalytics/dao/TDNearbyPlaceDao";
using NearbyPlacesTable = VayloDbConstants::NearbyPlacesTable;

// This is used for SQLite failures only; a row refused by NearbyPlace is reported by a warning
// under kLogSource instead.
void logNearbyPlaceError(orvane::LogItems items, const char* function, int line) {
    orvane::GlobalLogger::shared().error([&] { return std::move(items); }, kLogSourceOfNearbyPlaceDao, function, line);
}

const std::string& nearbyPlaceInsertSql() {
    // Parameters 1 to 7 follow this column order (place id, start, end, latitude, longitude,
    // radius, distance), which matches the binds in saveNearbyPlace.
    static const platform::NoDestructor<std::string> sqlText(
        std::string("INSERT INTO \"") + NearbyPlacesTable::name + "\" (" + NearbyPlacesTable::placeIdColumn + ", " +
        NearbyPlacesTable::startTsColumn + ", " + NearbyPlacesTable::endTsColumn + ", " +
        NearbyPlacesTable::latitudeColumn + ", " + NearbyPlacesTable::longitudeColumn + ", " +
        NearbyPlacesTable::radiusColumn + ", " + NearbyPlacesTable::distanceColumn + ") VALUES (?,?,?,?,?,?,?)");
    return *sqlText;
}

const std::string& nearbyPlaceSelectSql(bool bounded) {
    // Both texts list the start first and the place id second, so getNearbyPlaces reads column 0
    // as the start and column 1 as the id text. Rows come back by ascending start.
    static const platform::NoDestructor<WindowClause::Texts> texts(
        WindowClause::selectTexts(std::string(NearbyPlacesTable::startTsColumn) + ", " +
                                      NearbyPlacesTable::placeIdColumn + ", " + NearbyPlacesTable::endTsColumn + ", " +
                                      NearbyPlacesTable::latitudeColumn + ", " + NearbyPlacesTable::longitudeColumn +
                                      ", " + NearbyPlacesTable::radiusColumn + ", " + NearbyPlacesTable::distanceColumn,
                                  NearbyPlacesTable::name, NearbyPlacesTable::startTsColumn));
    // The flag indexes the pair: false picks element 0, the unbounded text ending in WHERE 1; true
    // picks element 1, the text with the two placeholders.
    return (*texts)[bounded];
}

const std::string& nearbyPlaceDeleteSql(bool bounded) {
    static const platform::NoDestructor<WindowClause::Texts> texts(
        WindowClause::deleteTexts(NearbyPlacesTable::name, NearbyPlacesTable::startTsColumn));
    // Unbounded, the text is a DELETE with WHERE 1, which removes every row.
    return (*texts)[bounded];
}

// Made while the library loads, before any thread could fork.
[[maybe_unused]] const bool kNearbyPlaceSqlMadeAtLoad =
    (nearbyPlaceInsertSql(), nearbyPlaceSelectSql(false), nearbyPlaceDeleteSql(false), true);

} // namespace

sqlite3* TDNearbyPlaceeDao::databasePointer() const {
    return VayloDbManager::shared()->databasePointer();
}

std::int64_t TDNearbyPlaceeDao::saveNearbyPlace(const NearbyPlace& nearbyPlace) {
    return StoreStatement::run<std::int64_t>(-1, [&](sqlite3* db) -> std::int64_t {
        const std::string& sql = nearbyPlaceInsertSql();
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logNearbyPlaceError(statement.failure("INSERT statement could not be prepared - returned result: ",
                                                  statement.prepareResult()),
                                "saveNearbyPlace(nearbyPlace:)", __LINE__);
            return -1;
        }
        statement.bind(1, nearbyPlace.getPlaceId());
        statement.bind(2, nearbyPlace.getStartTs());
        statement.bind(3, nearbyPlace.getEndTs());
        statement.bind(4, nearbyPlace.getLat());
        statement.bind(5, nearbyPlace.getLng());
        statement.bind(6, nearbyPlace.getRadius());
        statement.bind(7, nearbyPlace.getDistance());
        const int rc = statement.step();
        if (rc != SQLITE_DONE) {
            logNearbyPlaceError(
                statement.failure("INSERT statement could not be executed - step operation returned result: ", rc),
                "saveNearbyPlace(nearbyPlace:)", __LINE__);
            return -1;
        }
        return statement.lastInsertRowId();
    });
}

std::vector<std::shared_ptr<NearbyPlace>> TDNearbyPlaceeDao::getNearbyPlaces(std::optional<std::int64_t> startTs,
                                                                             std::optional<std::int64_t> endTs) {
    // The window and its text are chosen before the block runs, and the block captures both by
    // reference. For example, startTs 100 and endTs 200 select the bounded text and bind 100 and
    // 200, while startTs 100 with no endTs selects WHERE 1 and binds nothing.
    const WindowClause window(startTs, endTs);
    const std::string& sql = nearbyPlaceSelectSql(window.bounded());
    using Rows = std::vector<std::shared_ptr<NearbyPlace>>;
    return StoreStatement::run<Rows>({}, [&](sqlite3* db) {
        Rows rows;
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logNearbyPlaceError(
                statement.failure("impossible to get NearbyPlace - Statement count not prepared, result = ",
                                  statement.prepareResult()),
                "getNearbyPlaces(startTs:endTs:)", __LINE__);
            return rows;
        }
        window.bind(statement, 1);
        // The loop ends on any result other than a row, so a failing step answers the places read
        // so far.
        while (statement.step() == SQLITE_ROW) {
            // The constructor takes the start, the end, the four numbers and then the place id
            // text, so the column indexes here are 0, 2, 3 to 6, and 1.
            auto place = std::make_shared<NearbyPlace>(statement.int64(0), statement.int64(2), statement.number(3),
                                                       statement.number(4), statement.number(5), statement.number(6),
                                                       statement.text(1));
            // refusal answers a reason when the row cannot make a valid place; that row is skipped
            // with a warning and reading goes on.
            if (auto refused = place->refusal()) {
                orvane::GlobalLogger::shared().warning(
                    [&] {
                        return orvane::LogItems{"stored nearby place ", place->getPlaceId(), " skipped: ", *refused};
                    },
                    kLogSource, "getNearbyPlaces(startTs:endTs:)", __LINE__);
                continue;
            }
            rows.push_back(std::move(place));
        }
        return rows;
    });
}

bool TDNearbyPlaceeDao::deleteAllNearbyPlaces(std::optional<std::int64_t> startTs, std::optional<std::int64_t> endTs) {
    const WindowClause window(startTs, endTs);
    const std::string& sql = nearbyPlaceDeleteSql(window.bounded());
    return StoreStatement::run<bool>(false, [&](sqlite3* db) {
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logNearbyPlaceError(
                statement.failure("impossible to delete all NearbyPlaces - Statement count not prepared, result = ",
                                  statement.prepareResult()),
                "deleteAllNearbyPlaces(startTs:endTs:)", __LINE__);
            return false;
        }
        // The bounds take parameters 1 and 2 when both are given; with no bounds nothing is bound
        // and every row is deleted.
        window.bind(statement, 1);
        const int rc = statement.step();
        if (rc != SQLITE_DONE) {
            logNearbyPlaceError(
                statement.failure(
                    "impossible to delete all NearbyPlaces - step operation returned the following result = ", rc),
                "deleteAllNearbyPlaces(startTs:endTs:)", __LINE__);
            return false;
        }
        return true;
    });
}

// This bypasses StoreStatement::run and runs on the caller's thread.
bool TDNearbyPlaceeDao::drop() {
    return VayloDbManager::shared()->dropTable(NearbyPlacesTable::name);
}

} // namespace vaylo

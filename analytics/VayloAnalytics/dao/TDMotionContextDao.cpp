#include "VayloAnalytics/dao/TDMotionContextDao.hpp"

#include "OrvaneProvider/context/model/motion/MotionContext.hpp"
#include "VayloAnalytics/dao/StoreStatement.hpp"
#include "VayloConnection/VayloDbConstants.hpp"

#include <sqlite3.h>

namespace vaylo {
namespace {

constexpr const char* kLogSource = "analytics/VayloAnalytics/dao/TDMotionContextDao";
using Table = VayloDbConstants::MotionContextTable;

void logError(orvane::LogItems items, const char* function, int line) {
    orvane::GlobalLogger::shared().error([&] { return std::move(items); }, kLogSource, function, line);
}

// Reaches the protected constructor.
class MadeForTesting final : public TDMotionContextDao {};

} // namespace

std::shared_ptr<TDMotionContextDao> TDMotionContextDao::makeForTesting() {
    return std::make_shared<MadeForTesting>();
}

sqlite3* TDMotionContextDao::databasePointer() const {
    return VayloDbManager::shared()->databasePointer();
}

std::int64_t TDMotionContextDao::saveMotionContext(const orvane::MotionContext& context) {
    const auto& mostProbable = context.getMostProbable();
    return StoreStatement::run<std::int64_t>(-1, [&](sqlite3* db) -> std::int64_t {
        static const std::string sql = std::string("INSERT INTO \"") + Table::name + "\" (" + Table::typeColumn + ", " +
                                       Table::probaColumn + ", " + Table::startTsColumn + ", " + Table::endTsColumn +
                                       ") VALUES (?,?,?,?)";
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logError(statement.failure("INSERT statement could not be prepared - returned result: ",
                                       statement.prepareResult()),
                     "saveMotionContext(context:)", __LINE__);
            return -1;
        }
        statement.bind(1, orvane::toRawValue(mostProbable->getType()));
        statement.bind(2, mostProbable->getProba());
        statement.bind(3, context.getStartingDate());
        statement.bind(4, context.getLastUpdate());
        const int rc = statement.step();
        if (rc != SQLITE_DONE) {
            logError(statement.failure("INSERT statement could not be executed - step operation returned result: ", rc),
                     "saveMotionContext(context:)", __LINE__);
            return -1;
        }
        return statement.lastInsertRowId();
    });
}

std::vector<std::shared_ptr<MotionContextAnalysis>> TDMotionContextDao::getMotionContext() {
    using Rows = std::vector<std::shared_ptr<MotionContextAnalysis>>;
    return StoreStatement::run<Rows>({}, [&](sqlite3* db) {
        Rows rows;
        static const std::string sql = std::string("SELECT ") + Table::typeColumn + ", " + Table::probaColumn + ", " +
                                       Table::startTsColumn + ", " + Table::endTsColumn + " FROM \"" + Table::name +
                                       "\" ORDER BY " + Table::startTsColumn + " ASC";
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logError(statement.failure("impossible to get motion contexts - Statement count not prepared, result = ",
                                       statement.prepareResult()),
                     "getMotionContext()", __LINE__);
            return rows;
        }
        while (statement.step() == SQLITE_ROW) {
            const std::string typeText = statement.text(0);
            const auto type = orvane::motionTypeFromRawValue(typeText);
            if (!type) {
                logError({"returned type value ", typeText,
                          " not recognized, value does not match one of the possible MotionType raw values"},
                         "getMotionContext()", __LINE__);
                continue;
            }
            rows.push_back(std::make_shared<MotionContextAnalysis>(*type, statement.number(1), statement.int64(2),
                                                                   statement.int64(3)));
        }
        return rows;
    });
}

bool TDMotionContextDao::deleteAllMotions() {
    return StoreStatement::run<bool>(false, [&](sqlite3* db) {
        static const std::string sql = std::string("DELETE FROM `") + Table::name + "`";
        StoreStatement statement(db, sql);
        if (!statement.prepared()) {
            logError(statement.failure("impossible to delete all motions - Statement count not prepared, result = ",
                                       statement.prepareResult()),
                     "deleteAllMotions()", __LINE__);
            return false;
        }
        const int rc = statement.step();
        if (rc != SQLITE_DONE) {
            logError(statement.failure(
                         "impossible to delete all motions - step operation returned the following result = ", rc),
                     "deleteAllMotions()", __LINE__);
            return false;
        }
        return true;
    });
}

bool TDMotionContextDao::drop() {
    return VayloDbManager::shared()->dropTable(Table::name);
}

} // namespace vaylo

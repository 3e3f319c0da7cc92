#include "OrvaneActions/model/db/CampaignDatabaseHolder.hpp"

#include "OrvaneActions/model/Campaign.hpp"
#include "OrvaneCommon/ContentValues.hpp"
#include "OrvaneCommon/Cursor.hpp"
#include "OrvaneCommon/FileUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/NumberUtils.hpp"

#include <utility>
#include <vector>

namespace orvane {

namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/model/db/CampaignDatabaseHolder";

constexpr const char* kCreateTable = "CREATE TABLE IF NOT EXISTS \"campaigns\" ("
                                     "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,\n"
                                     "\"campaign_id\" TEXT NOT NULL,\n"
                                     "\"filter_name\" TEXT NOT NULL,\n"
                                     "\"filter_values\" TEXT NOT NULL,\n"
                                     "\"start_date\" INTEGER NOT NULL,\n"
                                     "\"end_date\" INTEGER,\n"
                                     "\"created\" TEXT,\n"
                                     "\"is_over\" INTEGER,\n"
                                     "\"next_authorized_activation\" NUMERIC);";

// Rows are looked up by campaign and filter at every decision: an index of
// its own, beside the table.
constexpr const char* kCreateIndex =
    "CREATE INDEX IF NOT EXISTS \"campaigns_by_campaign_and_filter\" ON \"campaigns\" (\"campaign_id\", \"filter_name\")";

// The clean-up of ended campaigns, asked after every withdrawal, finds the
// ended rows (usually none) without scanning the table.
constexpr const char* kCreateEndDateIndex =
    "CREATE INDEX IF NOT EXISTS \"campaigns_by_end_date\" ON \"campaigns\" (\"end_date\")";

constexpr const char* kWhereIdAndName = "\"campaign_id\" = ? AND \"filter_name\" = ?";
// LIKE ignores ASCII case; '\' escapes the wildcards of the searched text.
constexpr const char* kWhereIdAndValues = "\"campaign_id\" = ? AND \"filter_values\" LIKE ? ESCAPE '\\'";
constexpr const char* kWhereEnded = "`end_date` <= ? AND `end_date` > 0";

// Column positions of a full row.
constexpr int kCampaignIdPosition = 1;
constexpr int kFilterNamePosition = 2;
constexpr int kFilterValuesPosition = 3;
constexpr int kStartDatePosition = 4;
constexpr int kEndDatePosition = 5;
constexpr int kIsOverPosition = 7;
constexpr int kNextAuthorizedActivationPosition = 8;

// A LIKE pattern that finds `text` anywhere, its characters taken literally.
std::string containsPattern(const std::string& text) {
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

void putOptionals(ContentValues& values, std::optional<bool> isOver, std::optional<double> nextAuthorizedActivation) {
    if (isOver) values.put(CampaignDatabaseHolder::isOverColumn, *isOver);
    if (nextAuthorizedActivation) {
        values.put(CampaignDatabaseHolder::nextAuthorizedActivationColumn, *nextAuthorizedActivation);
    }
}

} // namespace

CampaignDatabaseHolder::CampaignDatabaseHolder() : SQLiteOpenHelper(kDatabaseName, false) {}

void CampaignDatabaseHolder::onCreate(SQLiteDatabase& db) {
    if (!db.execSQL(kCreateTable)) {
        GlobalLogger::shared().debug(
            [&] { return LogItems{"The campaigns table hasn't been created, an error occured..."}; }, kLogSource,
            "onCreate(db:)", __LINE__);
    } else {
        // Without them, lookups scan the table: slower, not wrong.
        (void)db.execSQL(kCreateIndex);
        (void)db.execSQL(kCreateEndDateIndex);
    }
    if (FileUtils::fileExists(kOldDatabaseName)) FileUtils::deleteFile(kOldDatabaseName);
}

std::int64_t CampaignDatabaseHolder::addCampaign(const Campaign& campaign, const std::string& filterName,
                                                 const std::string& filterValues, std::optional<bool> isOver,
                                                 std::optional<double> nextAuthorizedActivation) {
    auto db = getDatabase();
    if (!db) return -1;
    ContentValues values;
    values.put(campaignIdColumn, campaign.getId());
    values.put(filterNameColumn, filterName);
    values.put(filterValuesColumn, filterValues);
    values.put(startDateColumn, campaign.getStartDate());
    values.put(endDateColumn, campaign.getEndDate());
    values.put(createdColumn, NumberUtils::doubleText(timeProvider_.getTime() * 1000.0));
    putOptionals(values, isOver, nextAuthorizedActivation);
    return db->insert(kTable, values);
}

std::optional<CampaignCapping> CampaignDatabaseHolder::getCampaignCappingByIdAndFilterValues(
    const std::string& id, const std::string& filterValues) {
    auto db = getDatabase();
    if (!db) return std::nullopt;
    auto cursor = db->query(kTable, {}, kWhereIdAndValues, {id, containsPattern(filterValues)});
    if (!cursor || !cursor->moveToNext()) return std::nullopt;
    auto campaignId = cursor->getString(kCampaignIdPosition);
    auto filterName = cursor->getString(kFilterNamePosition);
    auto values = cursor->getString(kFilterValuesPosition);
    auto isOver = cursor->getDouble(kIsOverPosition);
    auto next = cursor->getDouble(kNextAuthorizedActivationPosition);
    if (!campaignId || !filterName || !values || !isOver || !next) return std::nullopt;
    return CampaignCapping(std::move(*campaignId), std::move(*filterName), std::move(*values), *isOver > 0.0, *next);
}

ValueMap CampaignDatabaseHolder::getCampaignByIdAndFilterName(const std::string& id, const std::string& filterName) {
    ValueMap map;
    auto db = getDatabase();
    if (!db) return map;
    auto cursor = db->query(kTable, {}, kWhereIdAndName, {id, filterName});
    if (!cursor) return map;
    while (cursor->moveToNext()) {
        auto campaignId = cursor->getString(kCampaignIdPosition);
        auto name = cursor->getString(kFilterNamePosition);
        auto values = cursor->getString(kFilterValuesPosition);
        auto startDate = cursor->getDouble(kStartDatePosition);
        auto endDate = cursor->getDouble(kEndDatePosition);
        if (!campaignId || !name || !values || !startDate || !endDate) continue;
        map.insert_or_assign(campaignIdColumn, JsonValue::text(std::move(*campaignId)));
        map.insert_or_assign(filterNameColumn, JsonValue::text(std::move(*name)));
        map.insert_or_assign(filterValuesColumn, JsonValue::text(std::move(*values)));
        map.insert_or_assign(startDateColumn, JsonValue::number(*startDate));
        map.insert_or_assign(endDateColumn, JsonValue::number(*endDate));
    }
    return map;
}

int CampaignDatabaseHolder::updateCampaign(const std::string& id, const std::string& filterName,
                                           const std::string& filterValues, std::optional<bool> isOver,
                                           std::optional<double> nextAuthorizedActivation) {
    auto db = getDatabase();
    if (!db) return -1;
    ContentValues values;
    values.put(filterValuesColumn, filterValues);
    putOptionals(values, isOver, nextAuthorizedActivation);
    return db->update(kTable, values, kWhereIdAndName, {id, filterName});
}

bool CampaignDatabaseHolder::deleteAll() {
    auto db = getDatabase();
    if (!db) return false;
    return db->deleteRows(kTable, "1") >= 0;
}

void CampaignDatabaseHolder::batch(const std::function<void()>& work) {
    auto db = getDatabase();
    const bool began = db && !db->inTransaction() && db->execSQL("BEGIN IMMEDIATE");
    work();
    if (began && db->inTransaction() && !db->execSQL("COMMIT") && db->inTransaction()) db->execSQL("ROLLBACK");
}

bool CampaignDatabaseHolder::cleanEndedCampaigns() {
    auto db = getDatabase();
    if (!db) return false;
    return db->deleteRows(kTable, kWhereEnded, {timeProvider_.getTime()}) > 0;
}

} // namespace orvane

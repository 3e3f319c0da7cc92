#include "OrvaneActions/model/db/CampaignDatabaseHolder.hpp"

#include "OrvaneActions/model/Campaign.hpp"
#include "OrvaneCommon/ContentValues.hpp"
#include "OrvaneCommon/Cursor.hpp"
#include "OrvaneCommon/FileUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/NumberUtils.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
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
// A record's update, by the optional columns it sets (1: is_over, 2:
// next_authorized_activation); the filter values first, the two keys last.
constexpr std::string_view kUpdates[] = {
    "UPDATE \"campaigns\" SET \"filter_values\" = ? WHERE \"campaign_id\" = ? AND \"filter_name\" = ?",
    "UPDATE \"campaigns\" SET \"filter_values\" = ?, \"is_over\" = ? WHERE \"campaign_id\" = ? AND \"filter_name\" = ?",
    "UPDATE \"campaigns\" SET \"filter_values\" = ?, \"next_authorized_activation\" = ? WHERE \"campaign_id\" = ? AND "
    "\"filter_name\" = ?",
    "UPDATE \"campaigns\" SET \"filter_values\" = ?, \"is_over\" = ?, \"next_authorized_activation\" = ? WHERE "
    "\"campaign_id\" = ? AND \"filter_name\" = ?",
};
// Every filter's rows of one campaign, each filter's in the order of the
// query above; only text names, the only ones a bound name can equal.
constexpr const char* kWhereIdWithTextName =
    "\"campaign_id\" = ? AND typeof(\"filter_name\") = 'text' ORDER BY \"filter_name\", \"id\"";
// LIKE ignores ASCII case; '\' escapes the wildcards of the searched text.
constexpr const char* kWhereIdAndValues = "\"campaign_id\" = ? AND \"filter_values\" LIKE ? ESCAPE '\\'";
// Beyond this many campaigns, the rows kept are dropped after each batch.
constexpr std::size_t kMaxKeptCampaigns = 1000;

constexpr const char* kWhereEnded = "`end_date` <= ? AND `end_date` > 0";
// The earliest end date that kWhereEnded can ever select: a text or a blob
// sorts after every number, so `end_date` <= now never holds for it.
constexpr const char* kEarliestEnd = "MIN(\"end_date\")";
constexpr const char* kWhereNumericEnd = "\"end_date\" > 0 AND typeof(\"end_date\") IN ('integer', 'real')";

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

// The filter name and the map of the cursor's row when it is complete (no
// NULL among the five columns read).
std::optional<std::pair<std::string, ValueMap>> completeRow(const Cursor& cursor) {
    auto campaignId = cursor.getString(kCampaignIdPosition);
    auto name = cursor.getString(kFilterNamePosition);
    auto values = cursor.getString(kFilterValuesPosition);
    auto startDate = cursor.getDouble(kStartDatePosition);
    auto endDate = cursor.getDouble(kEndDatePosition);
    if (!campaignId || !name || !values || !startDate || !endDate) return std::nullopt;
    ValueMap map;
    map.insert_or_assign(CampaignDatabaseHolder::campaignIdColumn, JsonValue::text(std::move(*campaignId)));
    map.insert_or_assign(CampaignDatabaseHolder::filterNameColumn, JsonValue::text(*name));
    map.insert_or_assign(CampaignDatabaseHolder::filterValuesColumn, JsonValue::text(std::move(*values)));
    map.insert_or_assign(CampaignDatabaseHolder::startDateColumn, JsonValue::number(*startDate));
    map.insert_or_assign(CampaignDatabaseHolder::endDateColumn, JsonValue::number(*endDate));
    return std::pair(std::move(*name), std::move(map));
}

void putOptionals(ContentValues& values, std::optional<bool> isOver, std::optional<double> nextAuthorizedActivation) {
    if (isOver) values.put(CampaignDatabaseHolder::isOverColumn, *isOver);
    if (nextAuthorizedActivation) {
        values.put(CampaignDatabaseHolder::nextAuthorizedActivationColumn, *nextAuthorizedActivation);
    }
}

} // namespace

CampaignDatabaseHolder::CampaignDatabaseHolder() : SQLiteOpenHelper(kDatabaseName, false) {}

bool CampaignDatabaseHolder::onCreate(SQLiteDatabase& db) {
    if (!db.execSQL(kCreateTable)) {
        // The database stays new: the next opening creates the table again.
        GlobalLogger::shared().error(
            [&] { return LogItems{"The campaigns table hasn't been created, an error occured..."}; }, kLogSource,
            "onCreate(db:)", __LINE__);
        return false;
    }
    // Without them, lookups scan the table: slower, not wrong.
    (void)db.execSQL(kCreateIndex);
    (void)db.execSQL(kCreateEndDateIndex);
    if (FileUtils::fileExists(kOldDatabaseName)) FileUtils::deleteFile(kOldDatabaseName);
    return true;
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
    const auto rowId = db->insert(kTable, values);
    if (keeping_) {
        // The new row is the campaign's newest: its rows are read again, and
        // its end date may be the earliest.
        if (rowId < 0) {
            stopKeeping();
        } else {
            keptRows_.erase(campaign.getId());
            earliestEnd_.reset();
        }
    }
    return rowId;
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
    const auto row = getCampaignRowByIdAndFilterName(id, filterName);
    return row ? *row : ValueMap();
}

std::shared_ptr<const ValueMap> CampaignDatabaseHolder::getCampaignRowByIdAndFilterName(const std::string& id,
                                                                                        const std::string& filterName,
                                                                                        bool* readFailed) {
    if (readFailed) *readFailed = true;
    auto db = getDatabase();
    if (!db) return nullptr;
    if (keeping_) {
        if (const auto* rows = keptRows(*db, id)) {
            if (readFailed) *readFailed = false;
            const auto found = rows->find(filterName);
            return found == rows->end() ? nullptr : found->second;
        }
    }
    auto cursor = db->query(kTable, {}, kWhereIdAndName, {id, filterName});
    if (!cursor) return nullptr;
    std::optional<ValueMap> last;
    while (cursor->moveToNext()) {
        if (auto row = completeRow(*cursor)) last = std::move(row->second);
    }
    if (cursor->failed()) return nullptr;
    if (readFailed) *readFailed = false;
    return last ? std::make_shared<const ValueMap>(std::move(*last)) : nullptr;
}

const CampaignDatabaseHolder::FilterRows* CampaignDatabaseHolder::keptRows(SQLiteDatabase& db, const std::string& id) {
    if (const auto kept = keptRows_.find(id); kept != keptRows_.end()) return &kept->second;
    auto cursor = db.query(kTable, {}, kWhereIdWithTextName, {id});
    FilterRows rows;
    while (cursor && cursor->moveToNext()) {
        if (auto row = completeRow(*cursor)) {
            rows.insert_or_assign(std::move(row->first), std::make_shared<ValueMap>(std::move(row->second)));
        }
    }
    if (!cursor || cursor->failed()) {
        stopKeeping();
        return nullptr;
    }
    return &keptRows_.emplace(id, std::move(rows)).first->second;
}

void CampaignDatabaseHolder::stopKeeping() {
    keeping_ = false;
    forgetKept();
}

void CampaignDatabaseHolder::forgetKept() {
    keptRows_.clear();
    earliestEnd_.reset();
}

int CampaignDatabaseHolder::updateCampaign(const std::string& id, const std::string& filterName,
                                           const std::string& filterValues, std::optional<bool> isOver,
                                           std::optional<double> nextAuthorizedActivation) {
    auto db = getDatabase();
    if (!db) return -1;
    const SQLiteArgument over = isOver ? SQLiteArgument(std::int64_t{*isOver ? 1 : 0}) : SQLiteArgument();
    const SQLiteArgument next = nextAuthorizedActivation ? SQLiteArgument(*nextAuthorizedActivation) : SQLiteArgument();
    int changed;
    switch ((isOver ? 1 : 0) | (nextAuthorizedActivation ? 2 : 0)) {
    case 0: changed = db->executeChange(kUpdates[0], {filterValues, id, filterName}); break;
    case 1: changed = db->executeChange(kUpdates[1], {filterValues, over, id, filterName}); break;
    case 2: changed = db->executeChange(kUpdates[2], {filterValues, next, id, filterName}); break;
    default: changed = db->executeChange(kUpdates[3], {filterValues, over, next, id, filterName}); break;
    }
    if (keeping_) {
        if (changed < 0) {
            stopKeeping();
        } else if (changed > 0) {
            // Every row of the filter took the values; the last complete one
            // is still the last complete one (only the end date may be NULL).
            if (const auto kept = keptRows_.find(id); kept != keptRows_.end()) {
                if (const auto row = kept->second.find(filterName); row != kept->second.end()) {
                    // A row handed out stays as it was: the new values go to a copy.
                    if (row->second.use_count() > 1) row->second = std::make_shared<ValueMap>(*row->second);
                    row->second->insert_or_assign(filterValuesColumn, JsonValue::text(filterValues));
                }
            }
        }
    }
    return changed;
}

bool CampaignDatabaseHolder::deleteAll() {
    auto db = getDatabase();
    if (!db) return false;
    const int deleted = db->deleteRows(kTable, "1");
    if (keeping_) {
        if (deleted < 0) {
            stopKeeping();
        } else {
            forgetKept();
        }
    }
    return deleted >= 0;
}

void CampaignDatabaseHolder::batch(const std::function<void()>& work) {
    auto db = getDatabase();
    const bool began = db && !db->inTransaction() && db->execSQL("BEGIN IMMEDIATE");
    if (!began) {
        work();
        return;
    }
    // Holding the write lock, this connection alone changes the file: rows
    // read may be kept until the end of `work`, and those of the last batch
    // still hold when nothing changed the file since.
    const auto dataVersion = db->dataVersion();
    const bool unchanged = keptState_ && keptState_->db == db.get() && dataVersion &&
                           keptState_->dataVersion == *dataVersion && keptState_->totalChanges == db->totalChanges();
    if (!unchanged) forgetKept();
    keptState_.reset();
    bool kept = false;
    {
        struct Keeping {
            CampaignDatabaseHolder& store;
            bool& kept;
            ~Keeping() {
                kept = store.keeping_;
                store.keeping_ = false;
            }
        } keeping{*this, kept};
        keeping_ = true;
        work();
    }
    const bool committed = db->inTransaction() && db->execSQL("COMMIT");
    if (!committed && db->inTransaction()) db->execSQL("ROLLBACK");
    // A small store keeps its rows; a large one reads them again.
    if (committed && kept && dataVersion && keptRows_.size() <= kMaxKeptCampaigns) {
        keptState_ = KeptState{db.get(), *dataVersion, db->totalChanges()};
    } else {
        forgetKept();
    }
}

bool CampaignDatabaseHolder::cleanEndedCampaigns() {
    auto db = getDatabase();
    if (!db) return false;
    const double now = timeProvider_.getTime();
    if (keeping_) {
        if (!earliestEnd_) {
            auto cursor = db->query(kTable, {kEarliestEnd}, kWhereNumericEnd);
            if (cursor && cursor->moveToNext()) {
                earliestEnd_ = cursor->getDouble(0); // none: no row can end
            } else {
                stopKeeping();
            }
        }
        // Nothing has ended yet: the delete would delete nothing.
        if (earliestEnd_ && (!*earliestEnd_ || **earliestEnd_ > now)) return false;
    }
    const int deleted = db->deleteRows(kTable, kWhereEnded, {now});
    if (keeping_) {
        if (deleted < 0) {
            stopKeeping();
        } else if (deleted > 0) {
            forgetKept();
        }
    }
    return deleted > 0;
}

} // namespace orvane

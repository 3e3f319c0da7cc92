/*
 * Tests CampaignDatabaseHolder, the SQLite store of per-campaign filter rows, inside a simulated
 * world that provides the clock and an application support folder. Opening the store creates the
 * file td-db-campaigns-1 with a version-1 campaigns table, and removes a file named
 * td-db-campaigns only when the table is newly created. Rows are added, read back as a five-column
 * map or as a capping record found by a text search in filter_values, updated, cleaned once ended,
 * and deleted all at once. batch runs work with rows kept per campaign; it must answer exactly
 * like single calls, show its own writes, and notice changes made between batches. Cases using the
 * SQLiteFaultVfs check that failed writes and syncs, and a power cut, leave the rows committed
 * before them for the next opening.
 */
#include "OrvaneActions/model/Campaign.hpp"
#include "FilterTestSupport.hpp"
#include "OrvaneActions/model/db/CampaignDatabaseHolder.hpp"
#include "OrvaneActions/notification/filters/campaign/NotificationFilterCampaignSpamMax.hpp"
#include "OrvaneCommon/ContentValues.hpp"
#include "OrvaneCommon/FileUtils.hpp"
#include "OrvaneCommon/SQLiteDatabase.hpp"
#include "platform/sim/SQLiteFaultVfs.hpp"
#include "platform/sim/SimFiles.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using orvane::CampaignDatabaseHolder;
using orvane::ContentValues;
using orvane::JsonValue;
using orvane::SQLiteDatabase;
using Operation = platform::sim::SQLiteFaultVfs::Operation;

// The file name carried by the store's own log lines, used to tell them apart from lines logged
// while opening the database.
constexpr const char* kStoreSource = "actions/OrvaneActions/model/db/CampaignDatabaseHolder";

// A campaign with a fixed id and fixed start and end dates, and no filters or intervals, for tests
// that only need rows keyed by id and dated.
class DatedCampaign final : public orvane::Campaign {
public:
    DatedCampaign(std::string id, double startDate, double endDate)
        : id_(std::move(id)), startDate_(startDate), endDate_(endDate) {}
    std::string getId() const override { return id_; }
    double getStartDate() const override { return startDate_; }
    double getEndDate() const override { return endDate_; }
    orvane::ValueMap getFilters() const override { return {}; }
    std::vector<std::shared_ptr<orvane::Interval>> getIntervals() const override { return {}; }

private:
    std::string id_;
    double startDate_;
    double endDate_;
};

// The start date is always 100. The default end date of 0 is one that cleanEndedCampaigns never
// treats as ended.
DatedCampaign campaign(std::string id, double endDate = 0) {
    return DatedCampaign(std::move(id), 100, endDate);
}

// The rows of the table, each as "campaign_id|filter_name|filter_values".
std::vector<std::string> rowsOf(SQLiteDatabase& db) {
    std::vector<std::string> rows;
    // The where clause "1" matches every row, and ordering by id gives insertion order. A null
    // column shows as "?".
    auto cursor = db.query("campaigns", {"campaign_id", "filter_name", "filter_values"}, "1 ORDER BY id");
    while (cursor && cursor->moveToNext()) {
        rows.push_back(cursor->getString(0).value_or("?") + "|" + cursor->getString(1).value_or("?") + "|" +
                       cursor->getString(2).value_or("?"));
    }
    return rows;
}

// Each test gets a fresh World; supportFolder is where the store keeps its files.
class CampaignDatabaseHolderTest : public ::testing::Test {
protected:
    fs::path supportFolder() { return world.files().applicationSupportDirectory(); }

    platform::sim::World world;
};

// Of the two files written before the first opening, only the exact name td-db-campaigns is
// removed; the name with the -2 suffix is not the store's and must survive.
TEST_F(CampaignDatabaseHolderTest, ANewDatabaseGetsTheTableAndTheOlderFileIsRemovedOnce) {
    ASSERT_TRUE(orvane::FileUtils::saveToFileSync("td-db-campaigns", std::string("older store")));
    ASSERT_TRUE(orvane::FileUtils::saveToFileSync("td-db-campaigns-2", std::string("not ours")));
    {
        testsupport::ScopedLogCapture capture;
        CampaignDatabaseHolder store;
        auto db = store.getDatabase();
        ASSERT_NE(db, nullptr);
        // A normal opening logs nothing.
        EXPECT_TRUE(capture->entries().empty());
        EXPECT_EQ(db->getPath(), supportFolder() / "td-db-campaigns-1");
        EXPECT_EQ(db->getVersion(), 1);
        auto cursor = db->query("sqlite_master", {"sql"}, "type = 'table' AND name = ?", {"campaigns"});
        ASSERT_TRUE(cursor && cursor->moveToNext());
        // The table's SQL text as stored in sqlite_master, compared exactly so that any change to
        // a column, type or constraint shows up.
        EXPECT_EQ(cursor->getString(0), "CREATE TABLE \"campaigns\" ("
                                        "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,\n"
                                        "\"campaign_id\" TEXT NOT NULL,\n"
                                        "\"filter_name\" TEXT NOT NULL,\n"
                                        "\"filter_values\" TEXT NOT NULL,\n"
                                        "\"start_date\" INTEGER NOT NULL,\n"
                                        "\"end_date\" INTEGER,\n"
                                        "\"created\" TEXT,\n"
                                        "\"is_over\" INTEGER,\n"
                                        "\"next_authorized_activation\" NUMERIC)");
    }
    // Checked after the store is destroyed, so the removal happened during the opening itself.
    EXPECT_FALSE(fs::exists(supportFolder() / "td-db-campaigns"));
    EXPECT_TRUE(fs::exists(supportFolder() / "td-db-campaigns-2"));

    // The database exists now: an older file that turns up again stays.
    ASSERT_TRUE(orvane::FileUtils::saveToFileSync("td-db-campaigns", std::string("older store")));
    CampaignDatabaseHolder again;
    ASSERT_NE(again.getDatabase(), nullptr);
    EXPECT_TRUE(fs::exists(supportFolder() / "td-db-campaigns"));
}

// An index already using the name "campaigns" makes table creation fail, which lets the test see
// how the store behaves when its table could not be created.
TEST_F(CampaignDatabaseHolderTest, ARefusedTableIsAnErrorAndIsCreatedAtTheNextOpening) {
    fs::create_directories(supportFolder());
    const auto file = supportFolder() / "td-db-campaigns-1";
    {
        // An index already holds the table's name, so CREATE TABLE fails.
        auto db = SQLiteDatabase::open(file, false);
        ASSERT_TRUE(db && db->execSQL("CREATE TABLE other (a); CREATE INDEX campaigns ON other (a);"));
    }
    ASSERT_TRUE(orvane::FileUtils::saveToFileSync("td-db-campaigns", std::string("older store")));
    {
        testsupport::ScopedLogCapture capture;
        CampaignDatabaseHolder store;
        // The failed creation yields no database and exactly one error, logged from onCreate.
        EXPECT_EQ(store.getDatabase(), nullptr);
        auto ours = capture->matching("The campaigns table hasn't been created, an error occured...");
        ASSERT_EQ(ours.size(), 1u);
        EXPECT_EQ(ours[0].level, orvane::LogLevel::error);
        EXPECT_EQ(ours[0].file, kStoreSource);
        EXPECT_EQ(ours[0].function, "onCreate(db:)");
        // With no database, addCampaign answers -1.
        EXPECT_EQ(store.addCampaign(campaign("c"), "campaignSpamMax", "{}"), -1);
    }
    EXPECT_TRUE(fs::exists(supportFolder() / "td-db-campaigns")); // removed once the table exists
    // The version stays 0, so the next opening runs table creation again.
    EXPECT_EQ(SQLiteDatabase::open(file, false)->getVersion(), 0);

    // The cause removed, the next opening creates the table, and a cap of 1
    // holds.
    ASSERT_TRUE(SQLiteDatabase::open(file, false)->execSQL("DROP INDEX campaigns"));
    // The store is shared because the spam-max filter is loaded from a shared pointer.
    auto store = std::make_shared<CampaignDatabaseHolder>();
    auto db = store->getDatabase();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->getVersion(), 1);
    EXPECT_FALSE(fs::exists(supportFolder() / "td-db-campaigns"));
    orvane::NotificationFilterCampaignSpamMax cap;
    cap.load(store);
    auto notification = std::make_shared<actionstest::TestPlaceNotification>(
        "place", "n",
        std::make_shared<actionstest::TestCampaign>(
            "c", orvane::ValueMap{{"maxNumberNotifications", JsonValue::number(std::int64_t{1})}}));
    // Five tries with a cap of 1 create exactly one notification. This shows the filter's count
    // was written through the recreated table and read back on each try.
    int created = 0;
    for (int i = 0; i < 5; ++i) {
        const bool accepted = cap.createNewNotification(notification);
        cap.onNotificationCreated(notification, accepted);
        created += accepted ? 1 : 0;
    }
    EXPECT_EQ(created, 1);
}

// The clock's elapsed time fixes the value of created. It is written as text holding milliseconds
// with a decimal part, while the dates keep their fractions.
TEST_F(CampaignDatabaseHolderTest, RowsAreAddedReadAndUpdated) {
    CampaignDatabaseHolder store;
    world.clock().setElapsed(0.5);
    DatedCampaign dated("c1", 1700000000.25, 1800000000.5);
    ASSERT_EQ(store.addCampaign(dated, "coolDownTimer", R"({"next":1})"), 1);
    auto db = store.getDatabase();
    ASSERT_NE(db, nullptr);
    {
        auto cursor =
            db->query("campaigns", {"created", "is_over", "next_authorized_activation", "typeof(created)"}, "");
        ASSERT_TRUE(cursor && cursor->moveToNext());
        EXPECT_EQ(cursor->getString(0), "1767225600500.0");
        EXPECT_EQ(cursor->getString(3), "text");
        // Optional columns that were not given are stored as null.
        EXPECT_EQ(cursor->getDouble(1), std::nullopt);
        EXPECT_EQ(cursor->getDouble(2), std::nullopt);
    }
    // The map has exactly five keys; created, is_over and next_authorized_activation are left out.
    const orvane::ValueMap expected = {
        {"campaign_id", JsonValue::text("c1")},
        {"filter_name", JsonValue::text("coolDownTimer")},
        {"filter_values", JsonValue::text(R"({"next":1})")},
        {"start_date", JsonValue::number(1700000000.25)},
        {"end_date", JsonValue::number(1800000000.5)},
    };
    EXPECT_EQ(store.getCampaignByIdAndFilterName("c1", "coolDownTimer"), expected);
    EXPECT_TRUE(store.getCampaignByIdAndFilterName("c1", "campaignSpamMax").empty());
    EXPECT_TRUE(store.getCampaignByIdAndFilterName("c2", "coolDownTimer").empty());
    // Neither is_over nor next_authorized_activation: no record.
    EXPECT_EQ(store.getCampaignCappingByIdAndFilterValues("c1", "next"), std::nullopt);

    // An update sets the values and, when given, the two optional columns;
    // the dates and the creation time stay.
    world.clock().setElapsed(60);
    // An update answers the number of rows it changed.
    EXPECT_EQ(store.updateCampaign("c1", "coolDownTimer", R"({"next":2})", true, 1767225700.5), 1);
    // The second argument is a piece of text searched for inside filter_values, not a whole value.
    auto record = store.getCampaignCappingByIdAndFilterValues("c1", R"("next":2)");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->getId(), "c1");
    EXPECT_EQ(record->getFilterName(), "coolDownTimer");
    EXPECT_EQ(record->getFilterValues(), R"({"next":2})");
    EXPECT_TRUE(record->isOver());
    EXPECT_EQ(record->getNextAuthorizedActivation(), 1767225700.5);
    // is_over and the next activation are not given here, so the values set by the previous update
    // stay.
    EXPECT_EQ(store.updateCampaign("c1", "coolDownTimer", R"({"next":3})"), 1);
    record = store.getCampaignCappingByIdAndFilterValues("c1", "3");
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(record->isOver()); // not given: kept
    EXPECT_EQ(store.getCampaignByIdAndFilterName("c1", "coolDownTimer").at("start_date"),
              JsonValue::number(1700000000.25));
    {
        // The clock moved to 60, but created still holds the time of the insert.
        auto cursor = db->query("campaigns", {"created"}, "");
        ASSERT_TRUE(cursor && cursor->moveToNext());
        EXPECT_EQ(cursor->getString(0), "1767225600500.0");
    }
    // No row has that filter name, so no row changes and the answer is 0.
    EXPECT_EQ(store.updateCampaign("c1", "campaignSpamMax", "{}", false, 0), 0);

    // Added with both optional columns; over is false.
    ASSERT_GT(store.addCampaign(campaign("c2"), "campaignSpamMax", R"({"count":4})", false, 12.5), 0);
    // The stored false and 12.5 are read back.
    record = store.getCampaignCappingByIdAndFilterValues("c2", "count");
    ASSERT_TRUE(record.has_value());
    EXPECT_FALSE(record->isOver());
    EXPECT_EQ(record->getNextAuthorizedActivation(), 12.5);
}

// Three rows share one id and filter name. The third has no end date and is skipped, so the map is
// built from the second row, which is the later of the two complete rows.
TEST_F(CampaignDatabaseHolderTest, TheMapHoldsTheLastCompleteRow) {
    CampaignDatabaseHolder store;
    ASSERT_EQ(store.addCampaign(DatedCampaign("c", 1, 2), "coolDownTimer", "first"), 1);
    ASSERT_EQ(store.addCampaign(DatedCampaign("c", 3, 4), "coolDownTimer", "second"), 2);
    auto db = store.getDatabase();
    ASSERT_NE(db, nullptr);
    ContentValues incomplete; // no end date: passed over
    incomplete.put("campaign_id", "c");
    incomplete.put("filter_name", "coolDownTimer");
    incomplete.put("filter_values", "third");
    incomplete.put("start_date", 5);
    ASSERT_EQ(db->insert("campaigns", incomplete), 3);

    auto map = store.getCampaignByIdAndFilterName("c", "coolDownTimer");
    // Five keys, as for a single matching row.
    EXPECT_EQ(map.size(), 5u);
    EXPECT_EQ(map.at("filter_values"), JsonValue::text("second"));
    EXPECT_EQ(map.at("start_date"), JsonValue::number(3.0));
    EXPECT_EQ(map.at("end_date"), JsonValue::number(4.0));
}

// Inside a batch the rows read are kept per campaign: they must read as the
// single reads do, and every write must show in the next read.
TEST_F(CampaignDatabaseHolderTest, ABatchReadsWhatSingleReadsReadAndSeesItsOwnWrites) {
    CampaignDatabaseHolder store;
    ASSERT_GT(store.addCampaign(DatedCampaign("c", 1, 2), "coolDownTimer", "cool 1"), 0);
    ASSERT_GT(store.addCampaign(DatedCampaign("c", 3, 4), "coolDownTimer", "cool 2"), 0);
    ASSERT_GT(store.addCampaign(campaign("c"), "campaignSpamMax", "max 1"), 0);
    ASSERT_GT(store.addCampaign(campaign("ended", 0.5), "coolDownTimer", "gone"), 0);
    auto db = store.getDatabase();
    ASSERT_NE(db, nullptr);
    // Rows the single reads pass over: one without end date, one whose name
    // is a blob of the same bytes.
    ASSERT_TRUE(db->execSQL("INSERT INTO campaigns (campaign_id, filter_name, filter_values, start_date)"
                            " VALUES ('c', 'coolDownTimer', 'incomplete', 5);"
                            "INSERT INTO campaigns (campaign_id, filter_name, filter_values, start_date, end_date)"
                            " VALUES ('c', CAST('campaignSpamMax' AS BLOB), 'blob', 6, 7);"));
    // The keys include a filter with no row and an id differing only in case, so the batch must
    // also answer empty and match ids exactly.
    const std::pair<const char*, const char*> keys[] = {
        {"c", "coolDownTimer"}, {"c", "campaignSpamMax"}, {"c", "inLapseTime"}, {"C", "coolDownTimer"}};
    // These answers, read outside any batch, are what the batch must reproduce.
    std::vector<orvane::ValueMap> single;
    for (const auto& [id, name] : keys) single.push_back(store.getCampaignByIdAndFilterName(id, name));
    ASSERT_EQ(single[0].at("filter_values"), JsonValue::text("cool 2"));
    ASSERT_EQ(single[1].at("filter_values"), JsonValue::text("max 1"));

    auto values = [&](const char* id, const char* name) {
        auto map = store.getCampaignByIdAndFilterName(id, name);
        return map.empty() ? std::string("none") : *map.at("filter_values").asText();
    };
    store.batch([&] {
        for (std::size_t i = 0; i < std::size(keys); ++i) {
            SCOPED_TRACE(keys[i].second);
            EXPECT_EQ(store.getCampaignByIdAndFilterName(keys[i].first, keys[i].second), single[i]);
        }
        // A record, then a decision: the new values, and the other filters'
        // rows as they were. A row handed out before the record stays as it was.
        const auto held = store.getCampaignRowByIdAndFilterName("c", "coolDownTimer");
        ASSERT_NE(held, nullptr);
        // The answer is 3 because the update changes every row with this id and filter name,
        // including the two complete rows and the incomplete one.
        EXPECT_EQ(store.updateCampaign("c", "coolDownTimer", "cool 3", true, 9), 3);
        EXPECT_EQ(values("c", "coolDownTimer"), "cool 3");
        EXPECT_EQ(*held, single[0]);
        // The incomplete row now holds "cool 3" too, but the map still comes from the last
        // complete row, so start_date remains 3.
        EXPECT_EQ(store.getCampaignByIdAndFilterName("c", "coolDownTimer").at("start_date"), JsonValue::number(3.0));
        EXPECT_EQ(values("c", "campaignSpamMax"), "max 1");
        // Updating a filter that has no row changes nothing and adds no row.
        EXPECT_EQ(store.updateCampaign("c", "inLapseTime", "lapse 0"), 0);
        EXPECT_EQ(values("c", "inLapseTime"), "none");
        ASSERT_GT(store.addCampaign(campaign("c"), "inLapseTime", "lapse 1"), 0);
        EXPECT_EQ(values("c", "inLapseTime"), "lapse 1");
        ASSERT_GT(store.addCampaign(DatedCampaign("c", 8, 9), "coolDownTimer", "cool 4"), 0);
        EXPECT_EQ(values("c", "coolDownTimer"), "cool 4");
        EXPECT_EQ(values("ended", "coolDownTimer"), "gone");
        // The campaign with end date 0.5 has ended by the simulated clock, so it is deleted and no
        // longer read back from the batch.
        EXPECT_TRUE(store.cleanEndedCampaigns());
        EXPECT_EQ(values("ended", "coolDownTimer"), "none");
        EXPECT_TRUE(store.deleteAll());
        EXPECT_EQ(values("c", "campaignSpamMax"), "none");
        ASSERT_GT(store.addCampaign(campaign("c"), "campaignSpamMax", "max 2"), 0);
        EXPECT_EQ(values("c", "campaignSpamMax"), "max 2");
    });
    // After the batch the file holds only the row added last, so every write made in the batch
    // reached the database.
    EXPECT_EQ(rowsOf(*db), std::vector<std::string>{"c|campaignSpamMax|max 2"});
}

// Rows kept by one batch serve the next only when nothing changed the file
// in between: a write through the store outside a batch, through the same
// connection by hand, or by another connection.
TEST_F(CampaignDatabaseHolderTest, TheNextBatchSeesWhatChangedTheFileBetweenBatches) {
    CampaignDatabaseHolder store;
    CampaignDatabaseHolder other; // a connection of its own to the same file
    ASSERT_GT(store.addCampaign(campaign("c"), "coolDownTimer", "0"), 0);
    auto db = store.getDatabase();
    ASSERT_NE(db, nullptr);
    // Four ways to change the file between two batches: the store itself outside a batch, raw SQL
    // through the same connection, and an update and a delete through the second holder.
    const std::pair<const char*, std::function<void(const std::string&)>> writes[] = {
        {"the store", [&](const std::string& value) { store.updateCampaign("c", "coolDownTimer", value); }},
        {"by hand",
         [&](const std::string& value) {
             ASSERT_TRUE(db->execSQL("UPDATE campaigns SET filter_values = '" + value + "'"));
         }},
        {"another connection", [&](const std::string& value) { other.updateCampaign("c", "coolDownTimer", value); }},
        {"another connection's delete", [&](const std::string&) { other.deleteAll(); }},
    };
    // Reading inside a batch keeps the row, which could then be reused by the next batch.
    auto readInBatch = [&] {
        std::string seen;
        store.batch([&] {
            const auto map = store.getCampaignByIdAndFilterName("c", "coolDownTimer");
            seen = map.empty() ? "none" : *map.at("filter_values").asText();
        });
        return seen;
    };
    int step = 0;
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        const std::string before = readInBatch(); // kept for the next batch
        const std::string value = std::to_string(++step);
        write(value);
        const std::string after = readInBatch();
        EXPECT_NE(after, before);
        // Each step writes a new value, so a stale kept row would fail the inequality check; after
        // the other connection's delete, nothing is left.
        EXPECT_EQ(after, std::string(name) == "another connection's delete" ? "none" : value);
    }
}

TEST_F(CampaignDatabaseHolderTest, IdsAndSearchedTextsAreMatchedLiterally) {
    CampaignDatabaseHolder store;
    // The ids contain quotes, LIKE wildcards, and a string shaped like an SQL condition. Each must
    // find only its own row.
    const std::vector<std::string> ids = {"o'brien", "o''brien", "a%", "ab", "a_c", "abc", "x' OR '1'='1"};
    for (const auto& id : ids) {
        ASSERT_GT(store.addCampaign(campaign(id), "campaignSpamMax", "state of " + id, false, 1), 0);
    }
    for (const auto& id : ids) {
        SCOPED_TRACE(id);
        auto map = store.getCampaignByIdAndFilterName(id, "campaignSpamMax");
        ASSERT_EQ(map.size(), 5u);
        EXPECT_EQ(map.at("filter_values"), JsonValue::text("state of " + id));
        // "state" appears in every row's values, and the record found must belong to the id asked
        // for.
        auto record = store.getCampaignCappingByIdAndFilterValues(id, "state");
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->getId(), id);
    }
    EXPECT_TRUE(store.getCampaignByIdAndFilterName("O'BRIEN", "campaignSpamMax").empty()); // ids: exact

    // The values contain a percent sign, an underscore and a quote, which the searches below must
    // treat as plain characters.
    ASSERT_GT(store.addCampaign(campaign("s"), "inLapseTime", R"({"rate":"50%","key":"a_b","q":"it's"})", true, 2), 0);
    struct Search {
        const char* text;
        bool found;
    };
    // A % or _ in the search is matched only as itself: "5%\"" does not match 50%", and "k_y" does
    // not match "key". Matching ignores ASCII case, a backslash is only itself, and the empty text
    // matches any row.
    const Search searches[] = {
        {"50%", true},  {"5%\"", false}, {"a_b", true},      {"a_", true},
        {"k_y", false}, {"it's", true},  {"its", false},     {"%", true},
        {"%\"", true},  {"r%e", false},  {"\"RATE\"", true}, {"A_B", true}, // the match ignores ASCII case
        {"\\", false},  {"", true},
    };
    for (const auto& search : searches) {
        SCOPED_TRACE(search.text);
        EXPECT_EQ(store.getCampaignCappingByIdAndFilterValues("s", search.text).has_value(), search.found);
    }
    // An update with a quoted id touches only that campaign's rows.
    EXPECT_EQ(store.updateCampaign("o'brien", "campaignSpamMax", "changed"), 1);
    EXPECT_EQ(store.getCampaignByIdAndFilterName("o''brien", "campaignSpamMax").at("filter_values"),
              JsonValue::text("state of o''brien"));
    // The condition-shaped id updates only its own row, so "ab" keeps its value.
    EXPECT_EQ(store.updateCampaign("x' OR '1'='1", "campaignSpamMax", "changed too"), 1);
    EXPECT_EQ(store.getCampaignByIdAndFilterName("ab", "campaignSpamMax").at("filter_values"),
              JsonValue::text("state of ab"));
}

TEST_F(CampaignDatabaseHolderTest, CleanUpDeletesEndedCampaignsOnly) {
    CampaignDatabaseHolder store;
    // Alone, and inside a batch, which keeps the earliest end date.
    for (const bool inBatch : {false, true}) {
        SCOPED_TRACE(inBatch ? "in a batch" : "alone");
        // The same checks run once with direct calls and once inside a batch.
        auto run = [&](const std::function<void()>& work) { inBatch ? store.batch(work) : work(); };
        // On an empty table nothing is deleted, and the answer is false.
        run([&] { EXPECT_FALSE(store.cleanEndedCampaigns()); }); // empty table
        const double now = world.now();
        struct Row {
            const char* id;
            double endDate;
            bool deleted;
        };
        // End dates of 0 and -5 never end. A row ends when its end date is at or before now, so
        // "ends now" goes but "ends later" stays until the clock moves 0.001 s.
        const Row rows[] = {
            {"no end", 0, false},        {"negative", -5, false},   {"ends now", now, true},
            {"ended", now - 3600, true}, {"just ended", 0.5, true}, {"ends later", now + 0.001, false},
            {"far", now + 86400, false},
        };
        for (const auto& row : rows) {
            ASSERT_GT(store.addCampaign(campaign(row.id, row.endDate), "coolDownTimer", "{}"), 0);
        }

        run([&] {
            EXPECT_TRUE(store.cleanEndedCampaigns());
            for (const auto& row : rows) {
                SCOPED_TRACE(row.id);
                EXPECT_EQ(store.getCampaignByIdAndFilterName(row.id, "coolDownTimer").empty(), row.deleted);
            }
            // The answer is true only when a row was actually deleted.
            EXPECT_FALSE(store.cleanEndedCampaigns()); // nothing ended any more
            world.advance(0.001);
            EXPECT_TRUE(store.cleanEndedCampaigns());
            EXPECT_TRUE(store.getCampaignByIdAndFilterName("ends later", "coolDownTimer").empty());
        });

        // Clearing the table lets the second round start empty.
        EXPECT_TRUE(store.deleteAll());
        auto db = store.getDatabase();
        ASSERT_NE(db, nullptr);
        EXPECT_TRUE(rowsOf(*db).empty());
    }
}

// A batch answers a clean-up that would delete nothing from the earliest end
// date it keeps: a row added since, by the store in the batch or by another
// connection between batches, is still deleted once ended.
TEST_F(CampaignDatabaseHolderTest, AKeptEarliestEndDateStillSeesEveryNewRow) {
    CampaignDatabaseHolder store;
    CampaignDatabaseHolder other;
    const double now = world.now();
    ASSERT_GT(store.addCampaign(campaign("later", now + 10), "coolDownTimer", "{}"), 0);
    auto present = [&](const char* id) { return !store.getCampaignByIdAndFilterName(id, "coolDownTimer").empty(); };
    store.batch([&] {
        // Nothing has ended yet, so the batch may keep the earliest end date, which is now + 10.
        EXPECT_FALSE(store.cleanEndedCampaigns());
        // The row added in the batch ends earlier than the kept date, and the next clean-up must
        // still delete it.
        ASSERT_GT(store.addCampaign(campaign("added", now - 1), "coolDownTimer", "{}"), 0);
        EXPECT_TRUE(store.cleanEndedCampaigns());
        EXPECT_FALSE(present("added"));
        // Ten seconds later the "later" row reaches its end date and is deleted.
        world.advance(10);
        EXPECT_TRUE(store.cleanEndedCampaigns());
        EXPECT_FALSE(present("later"));
        EXPECT_FALSE(store.cleanEndedCampaigns());
    });
    // A row added through the other connection between batches must be seen by the next batch's
    // clean-up.
    ASSERT_GT(other.addCampaign(campaign("theirs", world.now() - 1), "coolDownTimer", "{}"), 0);
    store.batch([&] {
        EXPECT_TRUE(store.cleanEndedCampaigns());
        EXPECT_FALSE(present("theirs"));
    });
}

TEST_F(CampaignDatabaseHolderTest, RowsOfAnotherKindGetTheReadingsOfSQLite) {
    CampaignDatabaseHolder store;
    auto db = store.getDatabase();
    ASSERT_NE(db, nullptr);
    // Values of the wrong kind are stored: text in the date columns, a blob as the end date, "yes"
    // as is_over and "12abc" as the next activation.
    ASSERT_TRUE(db->execSQL("INSERT INTO campaigns (campaign_id, filter_name, filter_values, start_date, end_date,"
                            " is_over, next_authorized_activation) VALUES ('c', 'coolDownTimer', 'not json [',"
                            " 'soon', x'00', 'yes', '12abc');"));
    testsupport::ScopedLogCapture capture;
    // The state is kept as text: the store does not read it.
    auto map = store.getCampaignByIdAndFilterName("c", "coolDownTimer");
    ASSERT_EQ(map.size(), 5u);
    EXPECT_EQ(map.at("filter_values"), JsonValue::text("not json ["));
    // The dates are read with SQLite's numeric conversion, so text that is not a number becomes 0.
    EXPECT_EQ(map.at("start_date"), JsonValue::number(0.0));
    EXPECT_EQ(map.at("end_date"), JsonValue::number(0.0));
    auto record = store.getCampaignCappingByIdAndFilterValues("c", "json");
    ASSERT_TRUE(record.has_value());
    EXPECT_FALSE(record->isOver());
    // "yes" reads as false and "12abc" reads as 12, by the same conversion.
    EXPECT_EQ(record->getNextAuthorizedActivation(), 12.0);
    EXPECT_FALSE(store.cleanEndedCampaigns()); // a blob end date never ends
    store.batch([&] { EXPECT_FALSE(store.cleanEndedCampaigns()); });
    // None of these reads log anything.
    EXPECT_TRUE(capture->entries().empty());
}

TEST_F(CampaignDatabaseHolderTest, WithoutADatabaseEveryOperationAnswersItsFailureValue) {
    // A folder sits where the database file should be, so opening fails.
    fs::create_directories(supportFolder() / "td-db-campaigns-1"); // a folder where the file should be
    CampaignDatabaseHolder store;
    testsupport::ScopedLogCapture capture;
    // Each operation must return its failure value: -1 for add and update, an empty map, no
    // record, and false for clean-up and delete all.
    const std::vector<std::pair<const char*, std::function<bool()>>> operations = {
        {"add", [&] { return store.addCampaign(campaign("c"), "coolDownTimer", "{}", true, 1) == -1; }},
        {"map", [&] { return store.getCampaignByIdAndFilterName("c", "coolDownTimer").empty(); }},
        {"record", [&] { return !store.getCampaignCappingByIdAndFilterValues("c", "").has_value(); }},
        {"update", [&] { return store.updateCampaign("c", "coolDownTimer", "{}") == -1; }},
        {"clean", [&] { return !store.cleanEndedCampaigns(); }},
        {"delete", [&] { return !store.deleteAll(); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        capture.sink().clear();
        EXPECT_TRUE(operation());
        auto lines = capture->entries();
        ASSERT_EQ(lines.size(), 1u); // the opening's, not the store's
        EXPECT_EQ(lines[0].level, orvane::LogLevel::error);
        // The error comes from the opening, not from the store's own source.
        EXPECT_NE(lines[0].file, kStoreSource);
    }
    // apply still answers true and clear runs without a database.
    EXPECT_TRUE(store.apply());
    store.clear();
}

// The fault VFS makes chosen file operations fail, which lets the test see which rows survive into
// a later opening.
TEST_F(CampaignDatabaseHolderTest, AFailedWriteOrSyncLeavesTheCommittedRowsForTheNextOpen) {
    auto& vfs = world.files().useSQLiteFaultVfs();
    {
        CampaignDatabaseHolder store;
        ASSERT_EQ(store.addCampaign(campaign("kept"), "coolDownTimer", "v1", false, 1), 1);
        struct Fault {
            const char* what;
            Operation operation;
        };
        for (const Fault fault : {Fault{"write", Operation::write}, Fault{"sync", Operation::sync}}) {
            SCOPED_TRACE(fault.what);
            testsupport::ScopedLogCapture capture;
            // A failure is armed before each write, so all three writes fail, each is logged once,
            // and none of the logs comes from the store's own source.
            vfs.failNth(fault.operation);
            EXPECT_EQ(store.addCampaign(campaign("lost"), "coolDownTimer", "v1"), -1);
            vfs.failNth(fault.operation);
            EXPECT_EQ(store.updateCampaign("kept", "coolDownTimer", "v2", true, 2), -1);
            vfs.failNth(fault.operation);
            EXPECT_FALSE(store.deleteAll());
            EXPECT_EQ(capture->count(orvane::LogLevel::error), 3u);
            EXPECT_TRUE(capture->matching(kStoreSource).empty());
        }
        vfs.heal();
    }
    // The new holder reads from disk, where only the first committed row remains, with its
    // original value and is_over still false.
    CampaignDatabaseHolder reopened;
    auto db = reopened.getDatabase();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(rowsOf(*db), std::vector<std::string>{"kept|coolDownTimer|v1"});
    auto record = reopened.getCampaignCappingByIdAndFilterValues("kept", "v1");
    ASSERT_TRUE(record.has_value());
    EXPECT_FALSE(record->isOver());
}

TEST_F(CampaignDatabaseHolderTest, APowerCutKeepsWhatWasCommittedBeforeIt) {
    auto& vfs = world.files().useSQLiteFaultVfs();
    {
        CampaignDatabaseHolder store;
        ASSERT_EQ(store.addCampaign(campaign("a", 5), "coolDownTimer", "before"), 1);
        ASSERT_EQ(store.addCampaign(campaign("b"), "campaignSpamMax", "before"), 2);
        // The power goes: nothing reaches the disk from now on.
        world.files().cutPower();
        // Every write and sync fails from now on, as if nothing reached the disk.
        vfs.failFromNow(Operation::write);
        vfs.failFromNow(Operation::sync);
        testsupport::ScopedLogCapture capture;
        EXPECT_EQ(store.updateCampaign("b", "campaignSpamMax", "after"), -1);
        EXPECT_EQ(store.addCampaign(campaign("c"), "coolDownTimer", "after"), -1);
        EXPECT_FALSE(store.cleanEndedCampaigns());
    }
    world.files().powerOn();
    vfs.heal();
    // An older file that appears now is not removed: the database is not new.
    ASSERT_TRUE(orvane::FileUtils::saveToFileSync("td-db-campaigns", std::string("older store")));
    CampaignDatabaseHolder reopened;
    auto db = reopened.getDatabase();
    ASSERT_NE(db, nullptr);
    // Only the two rows committed before the cut remain.
    EXPECT_EQ(rowsOf(*db), (std::vector<std::string>{"a|coolDownTimer|before", "b|campaignSpamMax|before"}));
    // The older file is kept because the database already existed and no table was created.
    EXPECT_TRUE(fs::exists(supportFolder() / "td-db-campaigns"));
    // The row for "a" has end date 5, which is already past, so it is the only row deleted.
    EXPECT_TRUE(reopened.cleanEndedCampaigns());
    EXPECT_EQ(rowsOf(*db), std::vector<std::string>{"b|campaignSpamMax|before"});
}

} // namespace

} // namespace ORVANE_UNITY_ID

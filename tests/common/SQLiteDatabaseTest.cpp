/*
 * Checks the SQLite layer. ContentValues is an ordered name-to-value list, SQLiteDatabase offers
 * insert, query, update, deleteRows, execSQL and executeChange, and Cursor reads rows through
 * typed getters. The fixture builds a simulated World, then an ItemsHelper that creates the items
 * table, and takes its database. World.files() also supplies the VFS name used to open a second
 * connection. Tests check returned row ids and counts, reads of NULL and out-of-range columns,
 * literal binding of text, failures that return their sentinel and log one error, statement reuse
 * across cursors and schema changes, cursor lifetime, and debug tracing.
 */
#include "OrvaneCommon/ContentValues.hpp"
#include "OrvaneCommon/Cursor.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/SQLiteDatabase.hpp"
#include "OrvaneCommon/SQLiteOpenHelper.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::ContentValues;
using orvane::Cursor;
using orvane::SQLiteDatabase;
using orvane::SQLiteValue;

// The id column is AUTOINCREMENT, so rows in a fresh database get ids 1, 2, 3 in insertion order,
// which the tests rely on.
class ItemsHelper : public orvane::SQLiteOpenHelper {
public:
    using SQLiteOpenHelper::SQLiteOpenHelper;

protected:
    bool onCreate(SQLiteDatabase& db) override {
        return db.execSQL("CREATE TABLE IF NOT EXISTS \"items\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,\n"
                          "\"name\" TEXT,\n\"score\" REAL,\n\"count\" INTEGER,\n\"flag\" INTEGER);");
    }
};

class SQLiteDatabaseTest : public ::testing::Test {
protected:
    // An ASSERT in SetUp stops the test before any body runs if no database was obtained.
    void SetUp() override {
        db = helper.getDatabase();
        ASSERT_NE(db, nullptr);
    }

    // Returns the inserted row id; the failures test shows that insert returns -1 on error.
    std::int64_t add(const std::string& name, double score = 0.0) {
        ContentValues values;
        values.put("name", name);
        values.put("score", score);
        return db->insert("items", values);
    }

    // The names the where text selects, in cursor order.
    std::vector<std::string> names(const std::string& where, const std::vector<SQLiteValue>& args = {}) {
        std::vector<std::string> found;
        auto cursor = db->query("items", {"name"}, where, args);
        // A failed query returns a marker, so it fails a comparison with an empty list instead of
        // matching it.
        if (!cursor) return {"<no cursor>"};
        while (cursor->moveToNext()) found.push_back(cursor->getString(0).value_or("<null>"));
        return found;
    }

    // Declared first, so the simulated world is built before the helper and database and destroyed
    // after them.
    platform::sim::World world;
    // The second argument is false here. The debug test passes true and gets statements traced to
    // the log.
    ItemsHelper helper{"items.db", false};
    std::shared_ptr<SQLiteDatabase> db;
};

TEST(ContentValuesTest, KeepsInsertionOrderReplacesInPlaceAndStoresEachKind) {
    ContentValues values;
    values.put("text", "literal"); // a text, not the bool of a pointer
    values.put("real", 2.5);
    values.put("int", 7);
    values.put("big", std::numeric_limits<std::int64_t>::max());
    // A bool is stored as integer 1, as the check of entries[4] shows.
    values.put("yes", true);
    values.putNull("none");
    // Replacing a key keeps its place: "real" stays second with 3.5, so there are six entries, not
    // seven.
    values.put("real", 3.5);

    const auto& entries = values.entries();
    ASSERT_EQ(entries.size(), 6u);
    std::vector<std::string> keys;
    for (const auto& entry : entries) keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"text", "real", "int", "big", "yes", "none"}));
    EXPECT_EQ(entries[0].second, SQLiteValue{std::string("literal")});
    EXPECT_EQ(entries[1].second, SQLiteValue{3.5});
    EXPECT_EQ(entries[2].second, SQLiteValue{std::int64_t{7}});
    EXPECT_EQ(entries[3].second, SQLiteValue{std::numeric_limits<std::int64_t>::max()});
    EXPECT_EQ(entries[4].second, SQLiteValue{std::int64_t{1}});
    EXPECT_EQ(entries[5].second, SQLiteValue{});
}

TEST_F(SQLiteDatabaseTest, InsertQueryUpdateAndDeleteAnswerRowIdsAndCounts) {
    ContentValues values;
    values.put("name", "a");
    values.put("score", 1.5);
    // Five billion exceeds the range of int, so getInt(3) below reads nullopt while getInt64 reads
    // the value.
    values.put("count", std::int64_t{5'000'000'000});
    values.put("flag", true);
    EXPECT_EQ(db->insert("items", values), 1);
    EXPECT_EQ(add("b"), 2);
    EXPECT_EQ(db->insert("items", ContentValues{}), 3); // every column takes its default

    auto cursor = db->query("items", {}, "id = ?", {1}); // no columns: "*"
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->getColumnCount(), 5);
    ASSERT_TRUE(cursor->moveToNext());
    EXPECT_EQ(cursor->getInt64(0), 1);
    EXPECT_EQ(cursor->getString(1), "a");
    EXPECT_EQ(cursor->getDouble(2), 1.5);
    EXPECT_EQ(cursor->getInt64(3), 5'000'000'000);
    EXPECT_EQ(cursor->getInt(3), std::nullopt); // does not fit in an int
    EXPECT_EQ(cursor->getDouble(4), 1.0);       // a Boolean reads as 1, in any numeric form
    EXPECT_EQ(cursor->getInt(4), 1);
    // Stepping again past the end stays false.
    EXPECT_FALSE(cursor->moveToNext());
    EXPECT_FALSE(cursor->moveToNext());

    ContentValues change;
    change.put("flag", false);
    change.putNull("score");
    // Matches rows a and b. The next call matches nothing and answers 0, and an empty where text
    // updates all three rows.
    EXPECT_EQ(db->update("items", change, "name = ? OR name = ?", {"a", "b"}), 2);
    EXPECT_EQ(db->update("items", change, "name = ?", {"absent"}), 0);
    EXPECT_EQ(db->update("items", change, ""), 3);

    // Deleting a answers 1 and then 0; the empty where text removes the remaining two rows.
    EXPECT_EQ(db->deleteRows("items", "name = ?", {"a"}), 1);
    EXPECT_EQ(db->deleteRows("items", "name = ?", {"a"}), 0);
    EXPECT_EQ(db->deleteRows("items", ""), 2);
    EXPECT_EQ(names(""), std::vector<std::string>{});
}

TEST_F(SQLiteDatabaseTest, NullColumnsAndBadIndexesReadAsNone) {
    ContentValues values;
    values.putNull("name");
    ASSERT_EQ(db->insert("items", values), 1);

    auto cursor = db->query("items", {"name", "score", "count"}, "");
    ASSERT_NE(cursor, nullptr);
    // Before the first moveToNext there is no current row, so every getter yields nullopt.
    EXPECT_EQ(cursor->getString(0), std::nullopt); // not on a row yet
    ASSERT_TRUE(cursor->moveToNext());
    // Indexes 0 to 2 are NULL columns (name is set to NULL, the others take a NULL default); -1
    // and 3 are out of range. Every getter answers nullopt for all of them.
    for (int index : {0, 1, 2, -1, 3}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(cursor->getInt(index), std::nullopt);
        EXPECT_EQ(cursor->getInt64(index), std::nullopt);
        EXPECT_EQ(cursor->getDouble(index), std::nullopt);
        EXPECT_EQ(cursor->getString(index), std::nullopt);
    }
    EXPECT_FALSE(cursor->moveToNext());
}

TEST_F(SQLiteDatabaseTest, BoundTextRoundTripsUnchangedAndMatchesOnlyLiterally) {
    // Quotes, LIKE wildcards, escape characters, non-ASCII, SQL-like fragments and the empty
    // string, each of which must be stored and matched as plain text.
    const std::vector<std::string> texts = {
        "it's",
        "say \"hi\"",
        "100% sure",
        "a_b",
        "back\\slash",
        "line\nbreak",
        "Zürich 東京 🚀",
        "x' OR '1'='1",
        "'); DROP TABLE items; --",
        "",
    };
    for (const auto& text : texts) ASSERT_GT(add(text), 0) << text;
    add("plain");

    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        // After matching, each row is renamed to text plus "!", so the later lookups by the
        // original texts find nothing.
        EXPECT_EQ(names("name = ?", {text}), std::vector<std::string>{text});
        // Updated values and where-args both go through binding.
        ContentValues values;
        values.put("name", text + "!");
        EXPECT_EQ(db->update("items", values, "name = ?", {text}), 1);
        EXPECT_EQ(names("name = ?", {text + "!"}), std::vector<std::string>{text + "!"});
    }
    // The SQL-like text was renamed above, so binding it as a value matches no row instead of
    // every row.
    EXPECT_EQ(names("name = ?", {"x' OR '1'='1"}), std::vector<std::string>{});
    // The bound pattern still acts as a LIKE pattern: the % wildcards match "100% sure!".
    EXPECT_EQ(names("name LIKE ?", {"%sure%"}), std::vector<std::string>{"100% sure!"});
    EXPECT_EQ(names("name = ?", {"plain"}), std::vector<std::string>{"plain"});
}

TEST_F(SQLiteDatabaseTest, WhereArgsOfEveryKindAndOrderByLimitInTheWhereText) {
    add("old", 1.0);
    add("newest", 3.0);
    add("middle", 2.0);
    ContentValues values;
    values.put("name", "counted");
    values.put("count", 42);
    db->insert("items", values);

    // ORDER BY and LIMIT follow the where text. Scores are 1, 3 and 2, and counted's score is
    // NULL, which fails > 0.5, so the result is newest and then middle.
    EXPECT_EQ(names("score > ? ORDER BY score DESC LIMIT 2", {0.5}), (std::vector<std::string>{"newest", "middle"}));
    EXPECT_EQ(names("count = ?", {42}), std::vector<std::string>{"counted"});
    // Binding an empty SQLiteValue makes "count IS NULL", which matches the three rows with no
    // count.
    EXPECT_EQ(names("count IS ? ORDER BY id", {SQLiteValue{}}), (std::vector<std::string>{"old", "newest", "middle"}));

    // Column entries may be expressions. Scores of at least 2 are newest (3) and middle (2), so
    // the count is 2.
    auto cursor = db->query("items", {"COUNT(id)"}, "score >= ?", {2.0});
    ASSERT_TRUE(cursor && cursor->moveToNext());
    EXPECT_EQ(cursor->getInt(0), 2);
}

TEST_F(SQLiteDatabaseTest, DeleteThroughASubQueryOnIdRemovesTheOldestUnprotectedRows) {
    add("keep REDIRECT", 1.0);
    add("drop-1", 2.0);
    add("keep beacon_alert", 3.0);
    add("drop-2", 4.0);
    add("stays-young", 5.0);
    // The subquery excludes names containing REDIRECT or BEACON_ALERT; SQLite's LIKE ignores ASCII
    // case, so "keep beacon_alert" is also kept. Of drop-1 (score 2), drop-2 (4) and stays-young
    // (5), the two lowest scores go first, then stays-young, then nothing.
    const std::string trim = "id IN (SELECT id FROM items WHERE `name` NOT LIKE '%REDIRECT%'\n"
                             "AND `name` NOT LIKE '%BEACON_ALERT%'\nORDER BY `score` ASC\nLIMIT 2)";
    EXPECT_EQ(db->deleteRows("items", trim), 2);
    // A where text of "1" selects every row, so the text carries only the ordering.
    EXPECT_EQ(names("1 ORDER BY score"),
              (std::vector<std::string>{"keep REDIRECT", "keep beacon_alert", "stays-young"}));
    EXPECT_EQ(db->deleteRows("items", trim), 1);
    EXPECT_EQ(db->deleteRows("items", trim), 0);
}

TEST_F(SQLiteDatabaseTest, FailuresAnswerTheirValueAndLogOnce) {
    // Names a case; the function returns true when the call answered its failure value.
    struct Case {
        const char* what;
        std::function<bool()> failed;
    };
    ContentValues values;
    values.put("name", "x");
    std::vector<Case> cases = {
        {"query of a missing table", [&] { return db->query("missing", {"a"}, "") == nullptr; }},
        {"insert into a missing table", [&] { return db->insert("missing", values) == -1; }},
        {"update of a missing table", [&] { return db->update("missing", values, "") == -1; }},
        {"delete from a missing table", [&] { return db->deleteRows("missing", "") == -1; }},
        {"execSQL of a missing table", [&] { return !db->execSQL("DELETE FROM missing"); }},
        {"insert into a missing column",
         [&] {
             ContentValues bad;
             bad.put("nope", 1);
             return db->insert("items", bad) == -1;
         }},
        {"update without values", [&] { return db->update("items", ContentValues{}, "") == -1; }},
        {"too few where-args", [&] { return db->deleteRows("items", "name = ? AND id = ?", {"x"}) == -1; }},
        {"too many where-args",
         [&] {
             // Two arguments for one placeholder.
             return db->query("items", {}, "name = ?", {"x", 1}) == nullptr;
         }},
        {"a second statement in the where text",
         [&] { return db->deleteRows("items", "1; DROP TABLE items", {}) == -1; }},
        {"execSQL with a parameter", [&] { return !db->execSQL("DELETE FROM items WHERE id = ?"); }},
        {"execSQL with a NUL", [&] { return !db->execSQL(std::string("SELECT 1;\0DROP TABLE items", 26)); }},
        {"a constraint",
         [&] {
             ContentValues duplicate;
             duplicate.put("id", 1);
             return db->insert("items", duplicate) == -1;
         }},
        {"a change of a missing table", [&] { return db->executeChange("DELETE FROM missing", {}) == -1; }},
        {"too few change arguments",
         [&] { return db->executeChange("UPDATE items SET name = ? WHERE id = ?", {"x"}) == -1; }},
        {"a second statement in a change",
         [&] { return db->executeChange("DELETE FROM items WHERE 0; DROP TABLE items", {}) == -1; }},
        {"a change against a constraint",
         [&] { return db->executeChange("INSERT INTO items (id) VALUES (?)", {std::int64_t{1}}) == -1; }},
    };
    // Gives items a row with id 1, so the duplicate-id cases hit a constraint and the final check
    // can see that the table survived.
    add("x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture for each case, so every failure must log exactly one error line tagged
        // with the database's file name.
        testsupport::ScopedLogCapture capture;
        EXPECT_TRUE(c.failed());
        auto lines = capture->entries();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, orvane::LogLevel::error);
        EXPECT_EQ(lines[0].file, "common/OrvaneCommon/SQLiteDatabase");
    }
    testsupport::ScopedLogCapture capture;
    EXPECT_EQ(db->query("missing", {}, ""), nullptr);
    // The failure's log line includes SQLite's own error message.
    EXPECT_TRUE(capture->contains("no such table: missing"));
    EXPECT_EQ(names(""), std::vector<std::string>{"x"}); // nothing was dropped
}

TEST_F(SQLiteDatabaseTest, AChangeBindsEveryKindAsGivenAndAnswersTheRowsItChanged) {
    // A view into a longer buffer: only its own characters are bound.
    const std::string buffer = "O'Brien\"; DROP TABLE items; --and more";
    // The first 30 characters stop after the "--", before "and more", so only that part may be
    // stored.
    const std::string_view name = std::string_view(buffer).substr(0, 30);
    const char* insert = "INSERT INTO items (name, score, count, flag) VALUES (?, ?, ?, ?)";
    // A default SQLiteArgument binds NULL, so the flag of the first row reads back as nullopt
    // below.
    EXPECT_EQ(db->executeChange(insert, {name, 2.5, std::int64_t{7}, orvane::SQLiteArgument()}), 1);
    EXPECT_EQ(db->executeChange(insert, {name, 1.0, std::int64_t{-1}, std::int64_t{1}}), 1);
    auto cursor = db->query("items", {"name", "score", "count", "flag"}, "1 ORDER BY id");
    ASSERT_TRUE(cursor && cursor->moveToNext());
    EXPECT_EQ(cursor->getString(0), std::string(name));
    EXPECT_EQ(cursor->getDouble(1), 2.5);
    EXPECT_EQ(cursor->getInt64(2), 7);
    EXPECT_EQ(cursor->getInt64(3), std::nullopt);
    cursor.reset();

    const char* update = "UPDATE items SET count = ? WHERE name = ?";
    // Both rows carry the view's text, so 2 change. The whole buffer is a longer text and matches
    // none.
    EXPECT_EQ(db->executeChange(update, {std::int64_t{3}, name}), 2);
    EXPECT_EQ(db->executeChange(update, {std::int64_t{4}, buffer}), 0);
    // The same statement again, kept by the connection, binds afresh.
    EXPECT_EQ(db->executeChange(update, {orvane::SQLiteArgument(), std::string_view("nobody")}), 0);
    EXPECT_EQ(names("count = 3"), (std::vector<std::string>{std::string(name), std::string(name)}));
}

TEST_F(SQLiteDatabaseTest, ExecSQLRunsEveryStatementAndIdentifiersAreQuoted) {
    // The table name contains a doubled quote. Both statements run, and the trailing comment is
    // accepted.
    EXPECT_TRUE(db->execSQL("CREATE TABLE \"we\"\"ird\" (\"a col\" TEXT, \"b\" INTEGER);\n"
                            "INSERT INTO \"we\"\"ird\" VALUES ('one', 1); -- trailing comment\n"));
    ContentValues values;
    values.put("a col", "two");
    values.put("b", 2);
    // The table name is passed raw, and insert quotes it itself. The row inserted by execSQL took
    // id 1, so this one gets 2.
    EXPECT_EQ(db->insert("we\"ird", values), 2);
    ContentValues change;
    change.put("a col", "three");
    EXPECT_EQ(db->update("we\"ird", change, "\"b\" = ?", {2}), 1);

    // Column entries are used as written, so a name with a space must already be quoted here.
    auto cursor = db->query("we\"ird", {"\"a col\""}, "1 ORDER BY b");
    ASSERT_NE(cursor, nullptr);
    std::vector<std::string> read;
    while (cursor->moveToNext()) read.push_back(*cursor->getString(0));
    EXPECT_EQ(read, (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(db->deleteRows("we\"ird", "b = ?", {1}), 1);
}

TEST_F(SQLiteDatabaseTest, ACursorOutlivesTheHelperAndTheDatabase) {
    add("a");
    add("b");
    auto cursor = db->query("items", {"name"}, "1 ORDER BY id");
    ASSERT_NE(cursor, nullptr);
    // Drops the database and builds and destroys another helper; the cursor must still read both
    // rows.
    db.reset();
    { ItemsHelper gone("other.db", false); }
    ASSERT_TRUE(cursor->moveToNext());
    EXPECT_EQ(cursor->getString(0), "a");
    ASSERT_TRUE(cursor->moveToNext());
    EXPECT_EQ(cursor->getString(0), "b");
    EXPECT_FALSE(cursor->moveToNext());
}

// Statements are kept and reused per SQL text: a reused one takes its new
// values, two cursors of one text run side by side, a schema change reaches
// a kept statement, and a cursor dropped half-read leaves no lock behind.
TEST_F(SQLiteDatabaseTest, ReusedStatementsAnswerAsFreshOnes) {
    add("a");
    add("b");
    // One SQL text run with three different arguments; the reused statement must bind each new
    // value.
    EXPECT_EQ(names("name = ?", {std::string("a")}), std::vector<std::string>{"a"});
    EXPECT_EQ(names("name = ?", {std::string("b")}), std::vector<std::string>{"b"});
    EXPECT_EQ(names("name = ?", {std::string("c")}), std::vector<std::string>{});

    // Two cursors of the same text step independently: first stays on a while second moves on to
    // b.
    auto first = db->query("items", {"name"}, "1 ORDER BY id");
    auto second = db->query("items", {"name"}, "1 ORDER BY id");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(first->moveToNext());
    ASSERT_TRUE(second->moveToNext());
    ASSERT_TRUE(second->moveToNext());
    EXPECT_EQ(first->getString(0), "a");
    EXPECT_EQ(second->getString(0), "b");
    first.reset();
    second.reset();

    auto before = db->query("items", {}, "");
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->getColumnCount(), 5);
    before.reset();
    // A schema change after the statement was kept: the next "*" query must see six columns.
    ASSERT_TRUE(db->execSQL("ALTER TABLE \"items\" ADD COLUMN \"extra\" TEXT"));
    auto after = db->query("items", {}, "");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->getColumnCount(), 6);
    after.reset();

    // Reads one row, then drops the cursor unfinished.
    auto halfRead = db->query("items", {"name"}, "1 ORDER BY id");
    ASSERT_NE(halfRead, nullptr);
    ASSERT_TRUE(halfRead->moveToNext());
    halfRead.reset();
    // A second connection on the same file can insert only if the dropped cursor left no lock
    // behind.
    auto other = SQLiteDatabase::open(db->getPath(), false, world.files().sqliteVfsName());
    ASSERT_NE(other, nullptr);
    ContentValues values;
    values.put("name", std::string("from another connection"));
    EXPECT_GT(other->insert("items", values), 0);
    EXPECT_EQ(names("name = ?", {std::string("from another connection")}),
              std::vector<std::string>{"from another connection"});
}

TEST(SQLiteDatabaseDebugTest, DebugTracesStatementsButNeverBoundValues) {
    platform::sim::World world;
    // Passing true turns on statement tracing for this database.
    ItemsHelper helper("traced.db", true);
    auto db = helper.getDatabase();
    ASSERT_NE(db, nullptr);
    testsupport::ScopedLogCapture capture;
    ContentValues values;
    values.put("name", "secret-value");
    values.put("score", 1.0);
    db->insert("items", values);
    db->query("items", {"id"}, "name = ?", {"secret-value"});
    // The traced insert quotes its table and column names and uses placeholders.
    EXPECT_TRUE(capture->contains("INSERT INTO \"items\" (\"name\", \"score\") VALUES (?, ?)"));
    EXPECT_TRUE(capture->contains("SELECT id FROM \"items\" WHERE name = ?"));
    // The bound value never appears in the log, whether it was an inserted value or a where
    // argument.
    EXPECT_FALSE(capture->contains("secret-value"));
}

} // namespace

} // namespace ORVANE_UNITY_ID

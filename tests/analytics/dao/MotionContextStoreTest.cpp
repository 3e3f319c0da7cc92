/*
 * Exercises the motion-context store against the test database. Contexts are written one row each,
 * read back as MotionContextAnalysis records ordered by start time, and wiped. Records are
 * compared through their JSON text, so a change in key order or number format shows. Other cases
 * cover two failures. A stored type text that names no MotionType is skipped with a single error
 * line. With the table dropped, each operation answers its failure value and logs one error ending
 * in SQLite's message. The last case checks the record's own encoding and the keys its decoding
 * insists on.
 */
#include "VayloAnalytics/dao/TDMotionContextDao.hpp"
#include "VayloConnection/VayloDbManager.hpp"

#include "OrvaneCommon/SQLiteDatabase.hpp"
#include "OrvaneProvider/context/model/motion/MotionContext.hpp"
#include "OrvaneProvider/context/model/motion/MotionProba.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::MotionType;
using vaylo::MotionContextAnalysis;
using vaylo::TDMotionContextDao;

// A context of `type` and `proba` that began at `start` and was last updated
// at `end`.
std::shared_ptr<orvane::MotionContext> contextOf(MotionType type, double proba, std::int64_t start, std::int64_t end) {
    // Only the type and proba go into the probability object; its middle argument is left empty,
    // and the dates are set afterwards.
    auto context =
        std::make_shared<orvane::MotionContext>(std::make_shared<orvane::MotionProba>(type, std::nullopt, proba));
    context->setStartingDate(start);
    context->setLastUpdate(end);
    return context;
}

// Each record as its JSON text.
std::vector<std::string> textsOf(const std::vector<std::shared_ptr<MotionContextAnalysis>>& records) {
    std::vector<std::string> texts;
    for (const auto& record : records) {
        nlohmann::ordered_json json;
        // encode answers false on success. The text is pushed even when encode fails, so the later
        // comparison shows what came out.
        EXPECT_FALSE(record->encode(json));
        texts.push_back(json.dump());
    }
    return texts;
}

class MotionContextStoreTest : public ::testing::Test {
protected:
    platform::sim::World world;
    // The world is declared first, so it is built before the store and the store sees that world's
    // files.
    std::shared_ptr<TDMotionContextDao> store = TDMotionContextDao::makeForTesting();
};

TEST_F(MotionContextStoreTest, ContextsAreSavedAndReadBackByStart) {
    EXPECT_TRUE(store->deleteAllMotions()); // empty already
    EXPECT_TRUE(store->getMotionContext().empty());
    // Saves answer the new row ids 1, 2 and 3 in insert order, while the starts are 3000, 1000 and
    // 2000. The read below therefore proves sorting by start rather than by id.
    EXPECT_EQ(store->saveMotionContext(*contextOf(MotionType::WALKING, 95.0, 3000, 5000)), 1);
    EXPECT_EQ(store->saveMotionContext(*contextOf(MotionType::STILL, 15.0, 1000, 1500)), 2);
    EXPECT_EQ(store->saveMotionContext(*contextOf(MotionType::IN_VEHICLE, 50.0, 2000, 2600)), 3);
    EXPECT_EQ(textsOf(store->getMotionContext()),
              (std::vector<std::string>{R"({"type":"STILL","proba":15.0,"startTs":1000,"endTs":1500})",
                                        R"({"type":"IN_VEHICLE","proba":50.0,"startTs":2000,"endTs":2600})",
                                        R"({"type":"WALKING","proba":95.0,"startTs":3000,"endTs":5000})"}));
    EXPECT_TRUE(store->deleteAllMotions());
    EXPECT_TRUE(store->getMotionContext().empty());
}

TEST_F(MotionContextStoreTest, ARowWhoseTypeIsNoMotionTypeIsLeftOutWithOneErrorLine) {
    ASSERT_GT(store->saveMotionContext(*contextOf(MotionType::RUNNING, 50.0, 1, 2)), 0);
    // The raw row goes around the store's encoding. The lowercase 'walking' matches no MotionType
    // text, so reading must drop it.
    ASSERT_TRUE(vaylo::VayloDbManager::shared()->getDatabase()->execSQL(
        "INSERT INTO motion_contexts (type, proba, start_ts, end_ts) VALUES ('walking', 95.0, 2, 3)"));
    // A negative proba is stored and read back like any other; only the type text is checked on
    // reading.
    ASSERT_GT(store->saveMotionContext(*contextOf(MotionType::TILTING, -1.0, 3, 4)), 0);
    // The capture starts after the writes, so only lines written by the read are counted.
    testsupport::ScopedLogCapture capture;
    const auto read = store->getMotionContext();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->getType(), MotionType::RUNNING);
    EXPECT_EQ(read[1]->getType(), MotionType::TILTING);
    const auto lines = capture->entries();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, orvane::LogLevel::error);
    EXPECT_NE(lines[0].message().find("walking"), std::string::npos);
    EXPECT_EQ(lines[0].file, "analytics/VayloAnalytics/dao/TDMotionContextDao");
}

TEST_F(MotionContextStoreTest, WithoutItsTableEachOperationFailsWithOneErrorLine) {
    // drop removes the table, so every later statement fails when it is prepared.
    ASSERT_TRUE(store->drop());
    struct Case {
        std::function<bool()> failed;
        std::string prefix;
        std::string function;
    };
    const std::vector<Case> cases{
        {[&] { return store->saveMotionContext(*contextOf(MotionType::STILL, 95.0, 1, 2)) == -1; },
         "INSERT statement could not be prepared - returned result: ", "saveMotionContext(context:)"},
        {[&] { return store->getMotionContext().empty(); }, "", "getMotionContext()"},
        {[&] { return !store->deleteAllMotions(); },
         "impossible to delete all motions - Statement count not prepared, result = ", "deleteAllMotions()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        // A fresh capture for each case keeps the one-line count per operation.
        testsupport::ScopedLogCapture capture;
        EXPECT_TRUE(c.failed());
        const auto lines = capture->entries();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].function, c.function);
        const std::string message = lines[0].message();
        // rfind at position 0 is a starts-with test. The empty prefix for getMotionContext always
        // passes, which leaves only the tail checked for that case.
        EXPECT_EQ(message.rfind(c.prefix, 0), 0u) << message;
        const std::string tail = "1\nMessage: no such table: motion_contexts";
        // The min keeps substr in range when the message is shorter than the tail; the whole
        // message is then compared and the check fails.
        EXPECT_EQ(message.substr(message.size() - std::min(message.size(), tail.size())), tail);
    }
}

TEST(MotionContextAnalysisTest, EncodesTypeFirstAndNeedsEveryKey) {
    const MotionContextAnalysis still(MotionType::STILL, 95.0, 10, 20);
    nlohmann::ordered_json json;
    ASSERT_FALSE(still.encode(json));
    // The keys come out as type, proba, startTs, endTs because ordered_json keeps insertion order.
    EXPECT_EQ(json.dump(), R"({"type":"STILL","proba":95.0,"startTs":10,"endTs":20})");
    const auto decoded = MotionContextAnalysis::decode(json);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->getEndTs(), 20);
    // Without endTs, decode answers nullptr rather than filling in a default.
    json.erase("endTs");
    EXPECT_EQ(MotionContextAnalysis::decode(json), nullptr);
    // The type text must match its case exactly, so 'Still' is refused where 'STILL' is read.
    EXPECT_EQ(MotionContextAnalysis::decode(
                  nlohmann::ordered_json::parse(R"({"type":"Still","proba":95.0,"startTs":10,"endTs":20})")),
              nullptr);
}

} // namespace

} // namespace ORVANE_UNITY_ID

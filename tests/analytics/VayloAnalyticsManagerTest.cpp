/*
 * Tests the analytics manager from record to upload: records wait for settings and opt-ins, pass
 * the opt-in and server filters, are enriched and stored as JSON text in a logs table, then leave
 * in batches when maxLogs and the time window allow, within byte bounds, with each row's stored
 * age written in. The fixture prepares the shared initializer, scripts the upload endpoint to
 * answer 200 after 0.5 s, builds the manager, and resets both shared instances on teardown. Tests
 * read rows straight from the logs database as status:text, where 0 means pending and 1 means out
 * in an upload, and read uploads back from the simulated HTTP service's recorded requests.
 * FaultyStore and LimitedServer make the store's answers and the server's size limit fail on cue.
 */
#include "VayloAnalytics/VayloAnalyticsManager.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/SQLiteDatabase.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "VayloAnalytics/DbLogManager.hpp"
#include "VayloAnalytics/model/AnalyticsSdkUpdaters.hpp"
#include "VayloAnalytics/model/log/VayloLog.hpp"
#include "VayloAnalytics/model/log/VayloLogData.hpp"
#include "VayloAnalytics/model/log/VayloLogNetworkError.hpp"
#include "VayloConnection/VayloInitializer.hpp"
#include "platform/HttpService.hpp"
#include "platform/Platform.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::LogLevel;
using platform::sim::SimHttpService;
using vaylo::DbLogManager;
using vaylo::LogSubType;
using vaylo::Optin;
using vaylo::VayloAnalyticsManager;
using vaylo::VayloAnalyticsParameters;
using vaylo::VayloInitializer;

// Every line the manager writes is expected to carry this file name, and linesOf checks each one
// against it.
constexpr const char* kSource = "analytics/VayloAnalytics/VayloAnalyticsManager";
constexpr const char* kEndpoint = "https://logs.example.test/v1/logs";

// maxTime is in milliseconds, as the window of 2500 becoming 2.5 s shows; by default no kind is
// disabled and IDFA is off.
std::shared_ptr<VayloAnalyticsParameters> settings(std::int64_t maxLogs, std::int64_t maxTime,
                                                   std::optional<std::vector<std::string>> disabled = std::nullopt,
                                                   bool enableIdfa = false) {
    return std::make_shared<VayloAnalyticsParameters>(VayloAnalyticsParameters::Network::ALL, maxLogs, 200, maxTime,
                                                      enableIdfa, 200, std::move(disabled), nullptr);
}

// A stored row's text as the manager writes one, of kind `kind`, numbered by
// its phone_date.
std::string rowText(const std::string& kind, int n) {
    // Each row starts with time_in_db -1, the marker that an upload replaces with the row's age.
    return R"({"t":"app_mobile","d":1,"data":{"subtype":")" + kind + R"(","phone_date":)" + std::to_string(n) +
           R"(,"time_in_db":-1}})";
}

// rowText(kind "CONTEXT", n) padded to `size` bytes.
std::string paddedRow(int n, std::size_t size) {
    std::string text = rowText("CONTEXT", n);
    // The pad member goes inside data, before the two closing braces.
    text.insert(text.size() - 2, ",\"pad\":\"\"");
    // The filler goes between the pad's quotes, three characters from the end, and brings the text
    // to exactly size bytes, so size must be at least the unpadded length; a 90-byte text padded
    // to 1000 gets 910 'x'.
    text.insert(text.size() - 3, size - text.size(), 'x');
    return text;
}

// An upload server that refuses a body over `limit` bytes with 413 and takes
// the others, on virtual time: each request is scripted by its size, then
// answered and recorded by the world's HTTP service.
class LimitedServer final : public platform::HttpService {
public:
    LimitedServer(SimHttpService& http, std::size_t limit) : http_(http), limit_(limit) {}
    void send(platform::HttpRequest request, Completion completion) override {
        // The reply is scripted for each request before it is forwarded, so the simulated service
        // answers and records it like any other.
        http_.script(request.url, SimHttpService::Reply::answer(request.body.size() > limit_ ? 413 : 200, "{}"));
        http_.send(std::move(request), std::move(completion));
    }

private:
    SimHttpService& http_;
    const std::size_t limit_;
};

// The log queue with store answers that fail on cue.
class FaultyStore final : public DbLogManager {
public:
    using DbLogManager::DbLogManager;
    int updateLogsStatus(const std::vector<std::int64_t>& ids, int status) override {
        // Status 0 puts rows back as pending and status 1 marks them as out in an upload; each
        // flag makes its own kind of call fail with -1.
        if (status == 0 && failPutBack) return -1;
        if (status == 1 && failMark) return -1;
        return DbLogManager::updateLogsStatus(ids, status);
    }
    int deleteLogs(const std::vector<std::int64_t>& ids) override {
        // Fails the delete that follows a successful upload.
        if (failDelete) return -1;
        return DbLogManager::deleteLogs(ids);
    }
    bool failPutBack = false;
    bool failMark = false;
    bool failDelete = false;
};

class VayloAnalyticsManagerTest : public ::testing::Test {
protected:
    VayloAnalyticsManagerTest() {
        vaylo::VayloConfiguration configuration;
        configuration.applicationName = "Shop";
        configuration.applicationVersion = "2.1";
        configuration.userAgent = "Shop/2.1";
        configuration.uploadEndpoint = kEndpoint;
        configuration.uploadKey = "key";
        configuration.uploadConnectTimeoutSeconds = 5;
        configuration.uploadTimeoutSeconds = 20;
        // Opt-ins are not awaited unless a test turns waiting back on, as the first test does.
        configuration.waitForOptins = false;
        initializer->prepare(configuration);
        // Every upload succeeds after half a second of virtual time unless a test scripts another
        // reply.
        world.http().script(kEndpoint, SimHttpService::Reply::answer(200, std::string("{}"), 0.5));
        manager = makeManager();
    }
    ~VayloAnalyticsManagerTest() override {
        // Both shared instances are reset so that the next test builds its own, with its own store
        // and opt-ins.
        VayloAnalyticsManager::resetSharedForTesting();
        VayloInitializer::resetSharedForTesting();
    }

    const std::shared_ptr<vaylo::OptinManager>& optins() { return initializer->optinManager(); }

    std::shared_ptr<VayloAnalyticsManager> makeManager(std::shared_ptr<DbLogManager> store = nullptr) {
        auto made = VayloAnalyticsManager::create(initializer, initializer->analyticsInfo(), clock, std::move(store));
        // The new manager's first store work, such as setting rows left marked back to pending, is
        // done before the test goes on.
        world.runUntilIdle();
        return made;
    }

    // A record of `kind` whose phone_date is `n`.
    std::shared_ptr<vaylo::VayloLog> record(LogSubType kind, int n = 0) {
        auto data = std::make_shared<vaylo::VayloLogData>(kind, *clock);
        // phone_date carries the test's number, by which uploads() and storedRecords() tell
        // records apart.
        data->phone_date = n;
        return std::make_shared<vaylo::VayloLog>(vaylo::LogType::appMobile, std::move(data));
    }

    // Settings applied, and the window open.
    void open(std::int64_t maxLogs = 30, std::int64_t maxTime = 0) {
        manager->updateParameters(settings(maxLogs, maxTime));
        // Settings are applied through the manager's queue, so the world runs until idle before
        // records are sent.
        world.runUntilIdle();
    }

    std::shared_ptr<orvane::SQLiteDatabase> database() {
        // Opens the manager's store file, named logs in the application support directory,
        // separately from the manager to read its rows.
        return orvane::SQLiteDatabase::open(world.files().applicationSupportDirectory() / "logs", false);
    }
    // Every row as "status:log", by id.
    std::vector<std::string> rows() {
        std::vector<std::string> result;
        auto db = database();
        // The condition "1" selects every row, and ORDER BY id gives storage order.
        auto cursor = db->query("logs", {"status", "log"}, "1 ORDER BY id");
        while (cursor && cursor->moveToNext()) {
            result.push_back(std::to_string(cursor->getInt(0).value_or(-1)) + ":" + cursor->getString(1).value_or(""));
        }
        return result;
    }
    std::vector<nlohmann::json> storedRecords() {
        std::vector<nlohmann::json> records;
        // Drops the status and colon before parsing the row's text.
        for (const auto& row : rows()) records.push_back(nlohmann::json::parse(row.substr(row.find(':') + 1)));
        return records;
    }
    // The phone_date of each record of each upload's body, in body order.
    std::vector<std::vector<std::int64_t>> uploads() {
        std::vector<std::vector<std::int64_t>> result;
        for (const auto& request : world.http().requests()) {
            const auto body = nlohmann::json::parse(request.body);
            std::vector<std::int64_t> numbers;
            // Each request body is parsed as one JSON object whose list holds the uploaded
            // records.
            for (const auto& entry : body.at("list")) numbers.push_back(entry.at("data").at("phone_date"));
            result.push_back(numbers);
        }
        return result;
    }
    void storeRows(int count, const std::string& kind = "CONTEXT", int from = 0) {
        std::vector<std::string> texts;
        for (int i = 0; i < count; ++i) texts.push_back(rowText(kind, from + i));
        // Rows written straight to the store skip the waiting list, the filters and the
        // enrichment.
        manager->dbLogManager()->saveLogs(texts);
    }

    // The lines of `text`, each checked to come from the manager's file.
    std::vector<orvane::LogEntry> linesOf(const std::string& text) {
        auto lines = capture.sink().matching(text);
        for (const auto& line : lines) EXPECT_EQ(line.file, kSource) << text;
        return lines;
    }
    void expectLine(const std::string& text, LogLevel level, const std::string& function) {
        const auto lines = linesOf(text);
        ASSERT_FALSE(lines.empty()) << text;
        // The last matching line must be the whole text, not merely contain it.
        EXPECT_EQ(lines.back().message(), text);
        EXPECT_EQ(lines.back().level, level) << text;
        EXPECT_EQ(lines.back().function, function) << text;
    }

    platform::sim::World world;
    testsupport::ScopedLogCapture capture;
    std::shared_ptr<VayloInitializer> initializer = VayloInitializer::shared();
    std::shared_ptr<orvane::TimeProviderAbsolute> clock = std::make_shared<orvane::TimeProviderAbsolute>();
    // Made once the initializer is prepared: it reads the application texts then.
    std::shared_ptr<VayloAnalyticsManager> manager;
};

TEST_F(VayloAnalyticsManagerTest, RecordsWaitForSettingsAndOptinsThenAreFilteredEnrichedAndStored) {
    // With waiting on and no opt-in answered, records are held in the waiting list.
    optins()->setWaitForOptins(true); // no answer yet: the opt-in manager waits
    initializer->vayloIdProvider()->setVayloId("user-1");
    manager->sendLog(record(LogSubType::redirect, 1));
    manager->sendLog(record(LogSubType::wifiStatus, 2)); // needs the device-status opt-in: refused
    world.runUntilIdle();
    EXPECT_EQ(manager->waitingLogCount(), 2u);

    // Settings alone do not open the gate while the opt-in manager waits.
    open();
    EXPECT_EQ(manager->waitingLogCount(), 2u);
    // Nothing is written while the gate is shut.
    EXPECT_TRUE(rows().empty());

    optins()->setOptinAccepted(Optin::userData, true);
    world.runUntilIdle();
    // Accepting user data alone is not enough, since the opt-in manager still waits for the other
    // answer.
    EXPECT_EQ(manager->waitingLogCount(), 2u);
    optins()->setOptinAccepted(Optin::deviceStatus, false); // the last answer: onAllOptinsGiven drains
    world.runUntilIdle();
    EXPECT_EQ(manager->waitingLogCount(), 0u);
    // The device-status record is refused at the drain, once the answers are known, and the
    // redirect is saved.
    expectLine("logs - rejected because optins are not accepted for log type WIFI_STATUS", LogLevel::debug,
               "doOptinsAuthorizeLog(_:)");
    expectLine("logs - save log 1 / REDIRECT", LogLevel::debug, "treatLog(_:)");

    // Enriched on main with the relayed state and the user id asked per
    // record; the opt-in for user data gates the identifiers.
    initializer->appStateDetector()->applicationDidBecomeActive();
    initializer->vayloIdProvider()->setVayloId("user-2");
    manager->sendLog(record(LogSubType::redirect, 3));
    world.runUntilIdle();
    // With user data refused, the fourth record is stored without identifiers.
    optins()->setOptinAccepted(Optin::userData, false);
    manager->sendLog(record(LogSubType::redirect, 4));
    world.runUntilIdle();

    const auto stored = storedRecords();
    ASSERT_EQ(stored.size(), 3u);
    const auto& first = stored[0].at("data");
    EXPECT_EQ(first.at("phone_date"), 1);
    // The first record was enriched before any activity, so it reads background.
    EXPECT_EQ(first.at("app_state"), "bg");
    // The user id is read for each record, so record 1 carries user-1 and record 3 user-2.
    EXPECT_EQ(first.at("vaylo_id"), "user-1");
    EXPECT_FALSE(first.at("phone_id").is_null());
    EXPECT_EQ(first.at("application_name"), "Shop");
    EXPECT_EQ(first.at("ua"), "Shop/2.1");
    // The stored row keeps the -1 marker until an upload writes in its age.
    EXPECT_EQ(first.at("time_in_db"), -1);
    EXPECT_NE(stored[0].at("d"), 0);
    EXPECT_EQ(stored[1].at("data").at("app_state"), "fg");
    EXPECT_EQ(stored[1].at("data").at("vaylo_id"), "user-2");
    EXPECT_TRUE(stored[2].at("data").at("phone_id").is_null());
    EXPECT_TRUE(stored[2].at("data").at("vaylo_id").is_null());
}

TEST_F(VayloAnalyticsManagerTest, TheWaitingListKeepsThe200NewestAndIsEmptiedByTheDrain) {
    // 201 records before any settings, of which the waiting list keeps the newest 200.
    for (int i = 1; i <= 201; ++i) manager->sendLog(record(LogSubType::redirect, i));
    world.runUntilIdle();
    EXPECT_EQ(manager->waitingLogCount(), 200u);
    EXPECT_TRUE(rows().empty());

    open(1000);
    EXPECT_EQ(manager->waitingLogCount(), 0u);
    const auto stored = storedRecords();
    ASSERT_EQ(stored.size(), 200u);
    // Record 1 was dropped, so the store runs from 2 to 201.
    EXPECT_EQ(stored.front().at("data").at("phone_date"), 2);
    EXPECT_EQ(stored.back().at("data").at("phone_date"), 201);
}

TEST_F(VayloAnalyticsManagerTest, OptinsAndTheServersDisabledKindsFilterInThatOrderAndExactCase) {
    struct Case {
        LogSubType kind;
        bool userData;
        bool deviceStatus;
        std::vector<std::string> disabled;
        bool stored;
        const char* line; // the rejection line, if any
    };
    // A refused opt-in is checked before the server's disabled kinds; BLE_STATUS needs both
    // opt-ins, CONTEXT user data alone and REDIRECT none; a disabled kind matches only in exact
    // case.
    const std::vector<Case> cases{
        {LogSubType::bleStatus, true, false, {}, false, "optins are not accepted for log type BLE_STATUS"},
        {LogSubType::bleStatus, false, true, {}, false, "optins are not accepted for log type BLE_STATUS"},
        // A refused opt-in is the only reason given, even for a disabled kind.
        {LogSubType::visit, true, false, {"VISIT"}, false, "optins are not accepted for log type VISIT"},
        {LogSubType::context, true, false, {}, true, nullptr}, // user data alone
        {LogSubType::context, true, true, {"CONTEXT"}, false, "server do not accept for log type CONTEXT"},
        {LogSubType::context, true, true, {"context", "Context"}, true, nullptr},
        {LogSubType::redirect, false, false, {}, true, nullptr},
        {LogSubType::redirect, false, false, {"BEACON_ALERT"}, true, nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(vaylo::toString(c.kind)) + " case " + std::to_string(n));
        capture.sink().clear();
        optins()->setOptinAccepted(Optin::userData, c.userData);
        optins()->setOptinAccepted(Optin::deviceStatus, c.deviceStatus);
        // maxLogs 1000 keeps uploads from starting, so the row count only grows.
        manager->updateParameters(settings(1000, 0, c.disabled));
        world.runUntilIdle();
        const auto before = rows().size();
        manager->sendLog(record(c.kind, ++n));
        world.runUntilIdle();
        EXPECT_EQ(rows().size(), before + (c.stored ? 1 : 0));
        EXPECT_EQ(capture.sink().matching("logs - rejected").size(), c.line ? 1u : 0u);
        if (c.line) {
            const auto lines = linesOf(c.line);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, LogLevel::debug);
            // An opt-in refusal comes from doOptinsAuthorizeLog and a server refusal from
            // isAuthorizedToBeSent.
            EXPECT_EQ(lines[0].function, std::string(c.line).starts_with("optins") ? "doOptinsAuthorizeLog(_:)"
                                                                                   : "isAuthorizedToBeSent(_:)");
        }
    }
}

TEST_F(VayloAnalyticsManagerTest, TheUploadStartsOnItsOwnAtMaxLogsOnceTheWindowIsOpen) {
    const double start = world.now();
    // 2500 ms puts the first window 2.5 s after now.
    manager->updateParameters(settings(30, 2500)); // 2.5 s
    world.runUntilIdle();
    EXPECT_DOUBLE_EQ(manager->nextTimeToSendLogs(), start + 2.5);

    for (int i = 1; i <= 30; ++i) manager->sendLog(record(LogSubType::redirect, i));
    world.runUntilIdle();
    EXPECT_TRUE(world.http().requests().empty()); // 30 pending, but the window opens in 2.5 s
    // The line shows 30 pending against maxLogs 30, with 2.5 s left before the window.
    expectLine("can push logs when 30 >= 30 and 2.5 <= 0", LogLevel::debug, "needToPushLogs()");

    world.advance(2.5);
    manager->sendLog(record(LogSubType::redirect, 31)); // the window is open at its very time
    world.runUntilIdle();
    // At the window's own time 0.0 s remain, so all 31 records leave in one upload.
    expectLine("can push logs when 31 >= 30 and 0.0 <= 0", LogLevel::debug, "needToPushLogs()");
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(uploads()[0].size(), 31u);
    EXPECT_EQ(uploads()[0].front(), 1);
    EXPECT_EQ(uploads()[0].back(), 31);
    expectLine("logs - try to push logs", LogLevel::debug, "pushLogs()");

    // Below maxLogs nothing starts, window open or not.
    world.advance(1);
    EXPECT_TRUE(rows().empty()); // deleted on success
    for (int i = 32; i <= 60; ++i) manager->sendLog(record(LogSubType::redirect, i));
    // 29 records stay under maxLogs 30, so 100 s of waiting sends nothing.
    world.advance(100);
    EXPECT_EQ(uploads().size(), 1u);
    EXPECT_EQ(rows().size(), 29u);
}

TEST_F(VayloAnalyticsManagerTest, BatchesTakeThe200OldestAndTheBodyCarriesEachRecordsAge) {
    open();
    // 450 rows stored directly, numbered 0 to 449.
    storeRows(450);
    world.advance(1.5); // each row waited 1.5 s
    manager->pushLogsNow();
    world.runUntilIdle();
    expectLine("logs - push logs now", LogLevel::debug, "pushLogsNow()");

    const auto requests = world.http().requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string body(requests[0].body.begin(), requests[0].body.end());
    // The body is a list member holding the stored texts in id order.
    EXPECT_TRUE(body.starts_with(R"({"list":[{"t":"app_mobile")")) << body.substr(0, 40);
    EXPECT_TRUE(body.ends_with("}]}"));
    const auto parsed = nlohmann::json::parse(body);
    ASSERT_EQ(parsed.size(), 1u);
    ASSERT_EQ(parsed.at("list").size(), 200u);
    for (std::size_t i = 0; i < 200; ++i) {
        EXPECT_EQ(parsed["list"][i]["data"]["phone_date"], i);
        // Each row's time_in_db becomes 1500.0 ms, the time it sat in the store.
        EXPECT_EQ(parsed["list"][i]["data"]["time_in_db"], 1500.0);
    }
    EXPECT_NE(body.find(R"("time_in_db":1500.0})"), std::string::npos);
    std::string ids = "logs - push [1, 2, ";
    // The push line lists the batch's ids, starting at 1.
    EXPECT_TRUE(linesOf("logs - push [").back().message().starts_with(ids));

    // While the batch is out its rows are marked; the others wait.
    int marked = 0;
    for (const auto& row : rows()) marked += row.starts_with("1:") ? 1 : 0;
    // The 200 rows in the upload are marked 1 until the reply comes.
    EXPECT_EQ(marked, 200);
    world.advance(1);
    // After the reply at 0.5 s the 200 sent rows are deleted, leaving 250.
    EXPECT_EQ(rows().size(), 250u);

    manager->pushLogsNow();
    world.advance(1);
    manager->pushLogsNow();
    world.advance(1);
    ASSERT_EQ(uploads().size(), 3u);
    // The next batches hold 200 to 399 and then the last 50.
    EXPECT_EQ(uploads()[1].front(), 200);
    EXPECT_EQ(uploads()[2].size(), 50u);
    EXPECT_TRUE(rows().empty());
}

TEST_F(VayloAnalyticsManagerTest, TheAgeRewriteReplacesTheMarkerInAnyCaseAndSpacingOnly) {
    struct Case {
        std::string stored;
        std::string sent;
    };
    // The key matches in any case with one blank on either side of the colon; a value of -2, an
    // escaped copy inside a string or two blanks are left alone, and in -10 only the -1 is
    // replaced, leaving its 0 behind.
    const std::vector<Case> cases{
        {R"({"time_in_db":-1})", R"({"time_in_db":2000.0})"},
        {R"({"TIME_IN_DB" : -1})", R"({"time_in_db":2000.0})"},
        {R"({"a":{"time_in_db":-1},"b":[{"time_in_db": -1}]})",
         R"({"a":{"time_in_db":2000.0},"b":[{"time_in_db":2000.0}]})"},
        {R"({"time_in_db":-2,"x":"time_in_db\":-1"})", R"({"time_in_db":-2,"x":"time_in_db\":-1"})"},
        {R"({"time_in_db":  -1})", R"({"time_in_db":  -1})"},   // two blanks: no match
        {R"({"time_in_db":-10})", R"({"time_in_db":2000.00})"}, // as the pattern says: the -1 of -10
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each row counts as stored 2 s before now, so a matched marker becomes 2000.0.
        EXPECT_EQ(manager->updatedCurrentLog(world.now() - 2, c.stored), c.sent);
    }
}

TEST_F(VayloAnalyticsManagerTest, ASuccessCorrectsTheServerTimeDeletesTheRowsAndMovesTheWindow) {
    open(30, 5000);
    // The reply carries a Date header, from which the server time is corrected.
    world.http().script(
        kEndpoint,
        SimHttpService::Reply::answer(200, std::string("ok"), 0.5).withHeader("Date", "Thu, 01 Jan 2026 00:01:00 GMT"));
    // A record handed over just before pushLogsNow() is part of that upload.
    manager->sendLog(record(LogSubType::redirect, 7));
    manager->pushLogsNow();
    world.runUntilIdle();
    // Record 7 was stored and uploaded in the same run.
    ASSERT_EQ(uploads(), (std::vector<std::vector<std::int64_t>>{{7}}));
    world.advance(0.5);
    expectLine("logs - sending sucess", LogLevel::debug, "pushLogs()");
    expectLine("update server time: Thu, 01 Jan 2026 00:01:00 GMT", LogLevel::debug,
               "updateServerTime(referenceDate:)");
    // The offset is the header's time less the world's time, here 60 minus the elapsed seconds.
    EXPECT_NEAR(initializer->serverTimeProvider()->offset(), 60 - world.elapsed(), 1e-6);
    EXPECT_TRUE(rows().empty());
    // maxTime 5000 moves the next window 5 s past the reply.
    EXPECT_DOUBLE_EQ(manager->nextTimeToSendLogs(), world.now() + 5);

    // A success without a date deletes the rows all the same.
    world.http().script(kEndpoint, SimHttpService::Reply::answer(204, std::string()));
    const double offset = initializer->serverTimeProvider()->offset();
    manager->sendLog(record(LogSubType::redirect, 8));
    manager->pushLogsNow();
    world.runUntilIdle();
    expectLine("no reference date to update serverTime", LogLevel::debug, "updateServerTime(referenceDate:)");
    // Without a date the offset is left as it was.
    EXPECT_EQ(initializer->serverTimeProvider()->offset(), offset);
    EXPECT_TRUE(rows().empty());
}

TEST_F(VayloAnalyticsManagerTest, AFailurePutsTheRowsBackWithoutBackOffAndA429SaysTheQuotaIsReached) {
    struct Case {
        SimHttpService::Reply reply;
        bool quota;
    };
    // A 500, a 429 and a network failure each put the two rows back as pending and leave the
    // window where it was; only the 429 adds the quota line.
    const std::vector<Case> cases{
        {SimHttpService::Reply::answer(500, std::string("down")), false},
        {SimHttpService::Reply::answer(429, std::string("slow down")), true},
        {SimHttpService::Reply::failure(platform::HttpError::Kind::network, "no route"), false},
    };
    // With maxLogs 2, every second record starts an upload.
    open(2, 0);
    for (const auto& c : cases) {
        capture.sink().clear();
        world.http().script(kEndpoint, c.reply);
        const auto before = world.http().requestCount();
        const double window = manager->nextTimeToSendLogs();
        manager->sendLog(record(LogSubType::redirect));
        manager->sendLog(record(LogSubType::redirect));
        world.runUntilIdle();
        EXPECT_EQ(world.http().requestCount(), before + 1);
        expectLine("logs - sending fails", LogLevel::debug, "pushLogs()");
        EXPECT_EQ(capture.sink().matching("You reached your quota").size(), c.quota ? 1u : 0u);
        if (c.quota) {
            expectLine("You reached your quota, please contact the Vaylo Platform", LogLevel::debug, "pushLogs()");
        }
        for (const auto& row : rows()) EXPECT_TRUE(row.starts_with("0:"));
        // No back-off: a failure does not move the next window.
        EXPECT_EQ(manager->nextTimeToSendLogs(), window);
    }
    // No back-off: the next stored record tries again at once, whole batch.
    world.http().script(kEndpoint, SimHttpService::Reply::answer(200, std::string()));
    manager->sendLog(record(LogSubType::redirect));
    world.runUntilIdle();
    // Six rows from the three failures plus the new one go as seven in one batch.
    EXPECT_EQ(uploads().back().size(), 7u);
    EXPECT_TRUE(rows().empty());
}

TEST_F(VayloAnalyticsManagerTest, AFailureTrimsTheQueueFrom3000PendingRows) {
    // Every upload fails with 503, and maxLogs 100000 keeps uploads from starting on their own.
    world.http().script(kEndpoint, SimHttpService::Reply::answer(503, std::string()));
    open(100000);
    // At 3000 pending rows a failure trims 100 rows, never REDIRECT ones, while at 2999 nothing is
    // trimmed.
    for (const int pending : {2999, 3000}) {
        SCOPED_TRACE(pending);
        database()->execSQL("DELETE FROM logs");
        storeRows(100, "REDIRECT");
        storeRows(pending - 100, "CONTEXT", 100);
        manager->pushLogsNow();
        world.runUntilIdle();
        // 3000 - 100 = 2900 rows remain.
        EXPECT_EQ(rows().size(), static_cast<std::size_t>(pending == 3000 ? 2900 : 2999));
        int protectedRows = 0;
        for (const auto& row : rows()) protectedRows += row.find("REDIRECT") != std::string::npos ? 1 : 0;
        EXPECT_EQ(protectedRows, 100);
    }
    // Nothing to trim: the line says so.
    database()->execSQL("DELETE FROM logs");
    // With every row REDIRECT none can be trimmed, so all 3000 stay and the line reports it.
    storeRows(3000, "REDIRECT");
    manager->pushLogsNow();
    world.runUntilIdle();
    EXPECT_EQ(rows().size(), 3000u);
    expectLine("can't delete unnecessary logs, an error occurred...", LogLevel::debug, "pushLogs()");
}

TEST_F(VayloAnalyticsManagerTest, RefusedSendingLeavesTheRowsAndEarlyHostAttemptsWaitForTheFirstWindow) {
    storeRows(40);
    // The opt-in manager refuses sending.
    optins()->setSendingAuthorized(false);
    open(30, 0);
    manager->pushLogsNow();
    // Both calls log that they try, but neither builds a batch nor sends.
    manager->tryToPushLogs();
    world.runUntilIdle();
    EXPECT_EQ(world.http().requestCount(), 0u);
    for (const auto& row : rows()) EXPECT_TRUE(row.starts_with("0:"));
    EXPECT_EQ(capture.sink().matching("logs - try to push logs").size(), 2u);
    EXPECT_EQ(capture.sink().matching("logs - push [").size(), 0u);

    // A manager that never had settings: the first window opens 900 s after
    // its construction, with the default 30 records.
    optins()->setSendingAuthorized(true);
    manager = makeManager();
    // At 899 s the first window is 1 s away; at 900 the 40 rows, over the default 30, go.
    world.advance(899);
    manager->tryToPushLogs();
    world.runUntilIdle();
    EXPECT_EQ(world.http().requestCount(), 0u);
    world.advance(1);
    manager->tryToPushLogs();
    world.runUntilIdle();
    EXPECT_EQ(world.http().requestCount(), 1u);
}

TEST_F(VayloAnalyticsManagerTest, SettingsDeliveriesReachTheManagerWholeOrNotAtAll) {
    // The updater decodes settings JSON and hands the result to the manager.
    vaylo::AnalyticsSdkUpdaters updater(manager);
    auto deliver = [&](const std::string& json) {
        updater.updateParameters(vaylo::SdkSettingsData{{json.begin(), json.end()}});
        world.runUntilIdle();
    };
    manager->sendLog(record(LogSubType::redirect));
    // maxTime is missing, so the delivery is refused whole and none of its members applies.
    deliver(R"({"analytics":{"network":"ALL","maxLogs":30}})");
    const auto lines = capture.sink().matching("impossible to decode data - ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::debug);
    EXPECT_EQ(lines[0].file, "analytics/VayloAnalytics/model/AnalyticsSdkUpdaters");
    EXPECT_EQ(lines[0].function, "updateParameters(parameters:)");
    EXPECT_FALSE(manager->parametersHaveBeenUpdated());
    // The settings stay at their defaults, and the record keeps waiting.
    EXPECT_EQ(*manager->analyticsParameter(), VayloAnalyticsParameters());
    EXPECT_EQ(manager->waitingLogCount(), 1u);

    // An unknown top-level member is ignored; the full analytics object applies and drains the
    // waiting record.
    deliver(R"({"other":1,"analytics":{"network":"WIFI","maxLogs":10,"maxTime":5000,"disabledLogTypes":["CONTEXT"]}})");
    EXPECT_TRUE(manager->parametersHaveBeenUpdated());
    EXPECT_EQ(manager->analyticsParameter()->getMaxLogs(), 10);
    EXPECT_EQ(manager->analyticsParameter()->getMaxTime(), 5000);
    EXPECT_EQ(manager->waitingLogCount(), 0u);
    EXPECT_EQ(rows().size(), 1u);

    deliver("not json");
    // Text that is not JSON leaves the last settings in place.
    EXPECT_EQ(manager->analyticsParameter()->getMaxLogs(), 10);
}

// Refused deliveries, whatever they hold, leave the settings as they were and
// quote the refused value in a short line: nested values by their kind, long
// texts cut. The documents are parsed, decoded and refused on this thread's
// own stack.
TEST_F(VayloAnalyticsManagerTest, RefusedDeliveriesKeepTheSettingsAndQuoteTheirValueBounded) {
    // 100000 levels of nesting, and a text of ten million characters.
    constexpr int kDepth = 100000;
    const std::string deepList = std::string(kDepth, '[') + std::string(kDepth, ']');
    std::string deepObject;
    for (int i = 0; i < kDepth; ++i) deepObject += "{\"a\":";
    deepObject += "1" + std::string(kDepth, '}');
    const std::string longText = "\"" + std::string(10'000'000, 'w') + "\"";
    // Motion thresholds with "@" in place of commonMaxElapseThreshold.
    const std::string motion =
        R"({"commonMaxElapseThreshold":@,"staticMinElapseThreshold":1,)"
        R"("staticMaxDistanceThreshold":1,"dynamicMaxDistanceThreshold":1,)"
        R"("minDelayBetweenLocationsInsideDynamicLog":0,)"
        R"("minDelayBetweenLocationsInsideStaticLog":0,"maxDelayBetweenStartAndEndOfFullLog":1})";
    struct Case {
        const char* name;
        std::string analytics; // "@" stands for the value
        std::string value;
        const char* member; // named by the line
        const char* shown;  // how the line shows the value
    };
    const std::vector<Case> cases{
        {"nested network", R"({"network":@,"maxLogs":1,"maxTime":1})", deepList, "\"network\"", ": a list"},
        {"nested maxLogs", R"({"network":"ALL","maxLogs":@,"maxTime":1})", deepObject, "\"maxLogs\"", ": an object"},
        {"nested maxTime", R"({"network":"ALL","maxLogs":1,"maxTime":@})", deepList, "\"maxTime\"", ": a list"},
        {"nested disabled kind", R"({"network":"ALL","maxLogs":1,"maxTime":1,"disabledLogTypes":["CONTEXT",@]})",
         deepList, "\"disabledLogTypes\"", ": a list"},
        {"nested threshold", R"({"network":"ALL","maxLogs":1,"maxTime":1,"motionAnalysis":)" + motion + "}", deepList,
         "\"commonMaxElapseThreshold\"", ": a list"},
        {"nested enableIdfa", R"({"network":"ALL","maxLogs":1,"maxTime":1,"enableIdfa":@})", deepObject,
         "\"enableIdfa\"", ": an object"},
        {"long network", R"({"network":@,"maxLogs":1,"maxTime":1})", longText, "\"network\"", ": \"www"},
        {"negative limits", R"({"network":"ALL","maxLogs":@,"maxTime":-1000})", "-5", "\"maxLogs\"",
         " is negative: -5"},
        {"negative window", R"({"network":"ALL","maxLogs":5,"maxTime":@})", "-1000", "\"maxTime\"",
         " is negative: -1000"},
        {"negative threshold", R"({"network":"ALL","maxLogs":1,"maxTime":1,"motionAnalysis":)" + motion + "}", "-1",
         "\"commonMaxElapseThreshold\"", " is negative: -1"},
    };

    vaylo::AnalyticsSdkUpdaters updater(manager);
    auto deliver = [&](const std::string& json) {
        updater.updateParameters(vaylo::SdkSettingsData{{json.begin(), json.end()}});
        world.runUntilIdle();
    };
    const std::string good = R"({"analytics":{"network":"WIFI","maxLogs":7,"maxTime":7000}})";
    deliver(good);
    const VayloAnalyticsParameters previous = *manager->analyticsParameter();
    ASSERT_EQ(previous.getMaxLogs(), 7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Good settings are delivered again before each case, so one case's change cannot carry
        // into the next.
        deliver(good); // whatever a case before did
        capture.sink().clear();
        std::string analytics = c.analytics;
        // "@" is replaced by the case's value.
        analytics.replace(analytics.find('@'), 1, c.value);
        deliver(R"({"analytics":)" + analytics + "}");
        // Any refused value leaves the settings equal to the good ones.
        EXPECT_EQ(*manager->analyticsParameter(), previous);
        const auto lines = capture.sink().matching("impossible to decode data - ");
        EXPECT_EQ(lines.size(), 1u);
        if (lines.empty()) continue;
        const std::string text = lines[0].message();
        // The line stays under 200 characters however large the value.
        EXPECT_LT(text.size(), 200u) << text.substr(0, 300);
        EXPECT_NE(text.find(c.member), std::string::npos) << text.substr(0, 300);
        EXPECT_NE(text.find(c.shown), std::string::npos) << text.substr(0, 300);
    }
}

TEST_F(VayloAnalyticsManagerTest, EncodingFailuresStoreNothing) {
    open();
    auto bad = record(LogSubType::redirect);
    // An infinite age cannot be written as JSON, so encoding fails.
    bad->data->time_in_db = std::numeric_limits<double>::infinity();
    manager->sendLog(bad);
    world.runUntilIdle();
    const auto encoding = linesOf("impossible to save logs ");
    ASSERT_EQ(encoding.size(), 1u);
    EXPECT_EQ(encoding[0].level, LogLevel::error);
    EXPECT_EQ(encoding[0].function, "saveLog(_:)");
    // treatLog still logs the record, with -1 as the id of a record that was not stored.
    expectLine("logs - save log -1 / REDIRECT", LogLevel::debug, "treatLog(_:)");

    // Without a user id to write, the record keeps the one it was built with.
    auto notUtf8 = record(LogSubType::redirect);
    // A byte that is not valid UTF-8.
    notUtf8->data->vaylo_id = "\xff";
    manager->sendLog(notUtf8);
    world.runUntilIdle();
    expectLine("impossible to convert data to json string", LogLevel::error, "saveLog(_:)");
    // Both refusals give the save log line with id -1.
    EXPECT_EQ(capture.sink().matching("logs - save log -1 / REDIRECT").size(), 2u);
    EXPECT_TRUE(rows().empty());
}

TEST_F(VayloAnalyticsManagerTest, SharedFollowsTheInstalledPlatform) {
    const auto shared = VayloAnalyticsManager::shared();
    // Repeated calls give the same instance.
    EXPECT_EQ(VayloAnalyticsManager::shared(), shared);
    {
        platform::sim::World next;
        // A new world installs its own platform, and shared() then gives another manager.
        EXPECT_NE(VayloAnalyticsManager::shared(), shared);
    }
    VayloAnalyticsManager::resetSharedForTesting();
    // After the reset, shared() builds a new one even on the same platform.
    EXPECT_NE(VayloAnalyticsManager::shared(), shared);
}

// --- Faults mended --------------------------------------------------------

TEST_F(VayloAnalyticsManagerTest, RowsOfAnUploadThatNeverEndedArePendingAgain) {
    // A held reply: the rows stay marked until the upload's time limit.
    open();
    // The server never answers, so the rows stay marked.
    world.http().script(kEndpoint, SimHttpService::Reply::silence());
    storeRows(3);
    manager->pushLogsNow();
    world.runUntilIdle();
    EXPECT_EQ(rows()[0].substr(0, 2), "1:");

    // The process stops before the answer: a new manager sets them pending
    // before its first store work.
    manager = makeManager();
    for (const auto& row : rows()) EXPECT_TRUE(row.starts_with("0:"));

    // With the manager alive, the time limit settles the upload as failed.
    open();
    manager->pushLogsNow();
    world.runUntilIdle();
    EXPECT_EQ(rows()[0].substr(0, 2), "1:");
    // 20 s is the configured upload timeout; at it the upload is settled as failed and its rows go
    // back to pending.
    world.advance(20);
    expectLine("logs - sending fails", LogLevel::debug, "pushLogs()");
    for (const auto& row : rows()) EXPECT_TRUE(row.starts_with("0:"));
}

TEST_F(VayloAnalyticsManagerTest, RefusedStoreAnswersAreWarnedAndTriedAgainBeforeTheNextBatch) {
    auto store = std::make_shared<FaultyStore>(std::make_shared<orvane::TimeProviderAbsolute>());
    // The failing store is given to a new manager.
    manager = makeManager(store);
    open(1000);
    storeRows(2, "CONTEXT", 1);

    // The delete after a success fails: the rows are not sent again and go
    // before the next batch.
    store->failDelete = true;
    manager->pushLogsNow();
    world.advance(1);
    // The delete fails after a success: the rows stay, and a warning names their ids.
    EXPECT_EQ(linesOf("logs - could not delete logs [1, 2]; will try again").size(), 1u);
    EXPECT_EQ(rows().size(), 2u);
    store->failDelete = false;
    storeRows(1, "CONTEXT", 3);
    manager->pushLogsNow();
    world.advance(1);
    // The next push first deletes rows 1 and 2 and then sends only 3, so the sent rows never go
    // twice.
    EXPECT_EQ(uploads(), (std::vector<std::vector<std::int64_t>>{{1, 2}, {3}}));
    EXPECT_TRUE(rows().empty());

    // The put-back after a failure fails: the rows are pending again before
    // the next batch, and that batch carries them.
    world.http().script(kEndpoint, SimHttpService::Reply::answer(500, std::string()));
    store->failPutBack = true;
    storeRows(1, "CONTEXT", 4);
    manager->pushLogsNow();
    world.advance(1);
    // The put-back after the 500 fails, so row 4 stays marked as out.
    EXPECT_EQ(linesOf("logs - could not set logs [4] pending again; will try again").size(), 1u);
    EXPECT_EQ(rows(), std::vector<std::string>{"1:" + rowText("CONTEXT", 4)});
    store->failPutBack = false;
    world.http().script(kEndpoint, SimHttpService::Reply::answer(200, std::string()));
    manager->pushLogsNow();
    world.advance(1);
    // The next push sets it pending again and sends it.
    EXPECT_EQ(uploads().back(), std::vector<std::int64_t>{4});
    EXPECT_TRUE(rows().empty());

    // A batch that cannot be marked is not sent.
    store->failMark = true;
    storeRows(1, "CONTEXT", 5);
    const auto sent = world.http().requestCount();
    manager->pushLogsNow();
    world.advance(1);
    // When marking fails, no request is made and the row stays pending.
    EXPECT_EQ(world.http().requestCount(), sent);
    EXPECT_EQ(linesOf("as being uploaded; they stay pending").size(), 1u);
}

TEST_F(VayloAnalyticsManagerTest, RowsThatAreNotOneJsonObjectAreDeletedWithALineNamingThem) {
    open(1000);
    // Row texts that are not one JSON object: a bare word, an array, two objects, an unterminated
    // string, an age that rewrites into no number, invalid UTF-8, an empty text and a number out
    // of range.
    const std::vector<std::string> bad{
        "not json",
        "[1,2]",
        R"({"a":1} {"b":2})",
        R"({"a":"unterminated})",
        R"({"time_in_db":-1.5})", // the age written into it leaves no number
        std::string("{\"a\":\"\xff\"}"),
        "",
        R"({"a":1,"x":1E309})", // a number past the largest double
    };
    std::vector<std::string> texts{rowText("CONTEXT", 1)};
    texts.insert(texts.end(), bad.begin(), bad.end());
    texts.push_back(rowText("CONTEXT", 2));
    // The good rows get ids 1 and 10 and the eight bad rows ids 2 to 9.
    manager->dbLogManager()->saveLogs(texts);
    manager->pushLogsNow();
    world.runUntilIdle();
    // Only the two good rows are uploaded, in one batch.
    ASSERT_EQ(uploads(), (std::vector<std::vector<std::int64_t>>{{1, 2}}));
    // Runs over ids 2 to bad.size() + 1, that is 2 to 9.
    for (std::size_t id = 2; id <= bad.size() + 1; ++id) {
        const auto lines = linesOf("logs - log " + std::to_string(id) + " is not one JSON object; deleted");
        ASSERT_EQ(lines.size(), 1u) << id;
        EXPECT_EQ(lines[0].level, LogLevel::error);
    }
    EXPECT_EQ(rows().size(), 2u); // the two good rows, in upload
    // The reply after 0.5 s deletes the two good rows.
    world.advance(1);
    EXPECT_TRUE(rows().empty());

    // A batch of bad rows only is no batch.
    manager->dbLogManager()->saveLogs({"x", "y"});
    manager->pushLogsNow();
    world.runUntilIdle();
    // With bad rows only, both are deleted and no request is made, so the count stays at 1.
    EXPECT_EQ(world.http().requestCount(), 1u);
    EXPECT_TRUE(rows().empty());
}

TEST_F(VayloAnalyticsManagerTest, ARecordOverTheBoundIsNotStoredAndOneAtTheBoundIs) {
    open(1000);
    auto networkError = [](std::size_t filler) {
        return std::make_shared<vaylo::VayloLogNetworkError>("offers", 503, std::string(filler, 'x'),
                                                             std::vector<orvane::PlacePtr>{}, "GET /offers", 0.8);
    };
    // On the still clock a record's text is its filler and the same overhead.
    manager->sendLog(networkError(0));
    world.runUntilIdle();
    ASSERT_EQ(rows().size(), 1u);
    // The empty-filler record's length, less the "0:" prefix, is the fixed part every such record
    // shares.
    const std::size_t overhead = rows()[0].size() - 2; // less "0:"
    const std::size_t bound = VayloAnalyticsManager::kMaxRecordBytes;
    // A filler of bound - overhead makes a record of exactly the bound, which is stored; one byte
    // more is refused.
    manager->sendLog(networkError(bound - overhead));
    manager->sendLog(networkError(bound - overhead + 1));
    world.runUntilIdle();
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 2u);
    // The stored row is the bound plus the two-character status prefix.
    EXPECT_EQ(stored[1].size(), 2 + bound);
    expectLine("logs - the NETWORK_ERROR record is " + std::to_string(bound + 1) +
                   " bytes of JSON, over the bound of " + std::to_string(bound) + ": not stored",
               LogLevel::error, "saveLog(_:)");
    expectLine("logs - save log -1 / NETWORK_ERROR", LogLevel::debug, "treatLog(_:)");
}

TEST_F(VayloAnalyticsManagerTest, BodiesStayWithinTheirByteBoundButALargerRowGoesAlone) {
    open(1000);
    const std::size_t body = VayloAnalyticsManager::kMaxBodyBytes;
    // One row larger than a body (stored before records were bounded), then
    // rows of which two fit in a body and three do not.
    manager->dbLogManager()->saveLogs(
        {paddedRow(1, body + 1), paddedRow(2, body / 3 + 1), paddedRow(3, body / 3 + 1), paddedRow(4, body / 3 + 1)});
    for (int upload = 0; upload < 3; ++upload) {
        manager->pushLogsNow();
        world.advance(1);
    }
    // Row 1 goes alone though over the bound; two of the others fit together and the third waits.
    EXPECT_EQ(uploads(), (std::vector<std::vector<std::int64_t>>{{1}, {2, 3}, {4}}));
    const auto requests = world.http().requests();
    ASSERT_EQ(requests.size(), 3u);
    // The first body is larger than the bound, the second within it.
    EXPECT_GT(requests[0].body.size(), body);
    EXPECT_LE(requests[1].body.size(), body);
    EXPECT_TRUE(rows().empty());
}

TEST_F(VayloAnalyticsManagerTest, A413ToABodyOfOneRowDeletesItWhileOtherFailuresPutTheRowsBack) {
    open(1000);
    storeRows(1, "CONTEXT", 1);
    auto answerWith = [&](int status) {
        world.http().script(kEndpoint, SimHttpService::Reply::answer(status, std::string()));
        manager->pushLogsNow();
        world.advance(1);
    };
    // Another status: back, pending.
    answerWith(500);
    // A 500 puts the single row back as pending.
    EXPECT_EQ(rows(), std::vector<std::string>{"0:" + rowText("CONTEXT", 1)});
    // 413 to a body of one row: that row can never go; deleted, named.
    answerWith(413);
    // A 413 to a body of one row deletes that row.
    expectLine("logs - log 1 alone is too large for the server (HTTP 413); deleted", LogLevel::error, "pushLogs()");
    EXPECT_TRUE(rows().empty());
    // 413 to a body of more rows: back, pending, none deleted; the next body
    // is smaller, here one row.
    storeRows(2, "CONTEXT", 2);
    answerWith(413);
    // A 413 to two rows puts both back and halves the next bodies' bound to refused / 2 bytes.
    EXPECT_EQ(rows(), (std::vector<std::string>{"0:" + rowText("CONTEXT", 2), "0:" + rowText("CONTEXT", 3)}));
    EXPECT_EQ(linesOf("alone is too large for the server").size(), 1u);
    const std::size_t refused = world.http().requests().back().body.size();
    expectLine("logs - the server refused a body of 2 logs (" + std::to_string(refused) +
                   " bytes) as too large (HTTP 413); they are pending again and the next bodies hold at most " +
                   std::to_string(refused / 2) + " bytes",
               LogLevel::warning, "pushLogs()");
    answerWith(200);
    answerWith(200);
    // Each refused body is still a recorded request: 1, 1 again, 2 and 3 together, then each
    // alone.
    EXPECT_EQ(uploads(), (std::vector<std::vector<std::int64_t>>{{1}, {1}, {2, 3}, {2}, {3}}));
    EXPECT_TRUE(rows().empty());
}

TEST_F(VayloAnalyticsManagerTest, AServerWithALowerBodyLimitGetsEveryRecordInBodiesHalvedUntilTheyFit) {
    open(1000);
    constexpr std::size_t kLimit = 6000;
    auto services = std::make_shared<platform::Services>(*world.services());
    // The world's HTTP service is wrapped so that bodies over 6000 bytes get 413.
    services->http = std::make_shared<LimitedServer>(world.http(), kLimit);
    // Installing the copy makes the manager send through LimitedServer.
    platform::install(services);
    auto store = [&](int from, int count) {
        std::vector<std::string> texts;
        for (int n = from; n < from + count; ++n) texts.push_back(paddedRow(n, 1000));
        manager->dbLogManager()->saveLogs(texts);
    };
    // Pushes until no row is pending, at most `bound` times.
    auto pushUntilEmpty = [&](int bound) {
        for (int i = 0; i < bound && !rows().empty(); ++i) {
            manager->pushLogsNow();
            world.advance(1);
        }
    };
    auto range = [](std::int64_t from, std::int64_t to) {
        std::vector<std::int64_t> numbers;
        for (auto n = from; n <= to; ++n) numbers.push_back(n);
        return numbers;
    };

    // 20 rows of 1000 bytes: refused whole, refused at 9, taken 4 by 4.
    store(0, 20);
    // 20 rows of 1000 bytes are refused, then 9 (half the first body, still over 6000) are
    // refused, then 4 fit, and the bound stays at four rows.
    pushUntilEmpty(20);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(uploads(), (std::vector<std::vector<std::int64_t>>{range(0, 19), range(0, 8), range(0, 3), range(4, 7),
                                                                 range(8, 11), range(12, 15), range(16, 19)}));
    const auto requests = world.http().requests();
    ASSERT_EQ(requests.size(), 7u);
    // The second body is still over the limit and at most half the first; the third is at most
    // half the second.
    EXPECT_GT(requests[1].body.size(), kLimit);
    EXPECT_LE(requests[1].body.size(), requests[0].body.size() / 2);
    EXPECT_LE(requests[2].body.size(), requests[1].body.size() / 2);
    // Two refusal lines, and none of them deletes a row.
    EXPECT_EQ(capture.sink().matching("logs - the server refused a body of ").size(), 2u);
    EXPECT_TRUE(capture.sink().matching("alone is too large").empty());

    // The bound stays for the manager's life: no body is refused again.
    store(20, 8);
    // The halved bound stays: 8 rows go as two uploads of 4 with no refusal.
    pushUntilEmpty(2);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(uploads().size(), 9u);
    EXPECT_EQ(uploads().back(), range(24, 27));

    // A new manager starts again at kMaxBodyBytes.
    manager = makeManager();
    open(1000);
    store(28, 8);
    manager->pushLogsNow();
    world.advance(1);
    // The new manager sends all 8 rows in one body and is refused once.
    EXPECT_EQ(uploads().back(), range(28, 35));
    EXPECT_EQ(capture.sink().matching("logs - the server refused a body of 8 logs").size(), 1u);
}

TEST_F(VayloAnalyticsManagerTest, TheApplicationStateIsReadAsTheRelaysLeftIt) {
    // The delegate is read on this thread while the host thread toggles the state.
    const auto delegate = manager->appStatedelegate();
    EXPECT_EQ(delegate->appState(), "bg");
    std::thread host([&] {
        for (int i = 0; i < 10000; ++i) {
            if (i % 2 == 0) {
                initializer->appStateDetector()->applicationDidBecomeActive();
            } else {
                initializer->appStateDetector()->applicationDidEnterBackground();
            }
        }
        initializer->appStateDetector()->applicationDidBecomeActive();
    });
    for (int i = 0; i < 10000; ++i) {
        const auto state = delegate->appState();
        // Each read must be a whole value, fg or bg.
        ASSERT_TRUE(state == "fg" || state == "bg") << state;
    }
    host.join();
    // The host thread ends with the application active, so the last read is fg.
    EXPECT_EQ(delegate->appState(), "fg");
}

} // namespace

} // namespace ORVANE_UNITY_ID

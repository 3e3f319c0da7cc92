/*
 * Tests VayloInitializer, the object that holds the configuration, the server-time provider, the
 * opt-in manager and the analytics texts, and that passes settings bytes to registered updaters.
 * shared() keeps answering the same instance while one platform World stays installed.
 * resetSharedForTesting drops that instance, and the fixture's TearDown calls it after every test.
 * prepare() stores the configuration, replaces invalid UTF-8 in its texts with U+FFFD and logs one
 * warning per mended member.
 */
#include "VayloConnection/VayloInitializer.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using vaylo::VayloInitializer;

// Appends "name:settings text" to a shared log on each call, so the test sees which updater got
// the bytes and in what order.
struct RecordingUpdater : vaylo::SdkUpdater {
    RecordingUpdater(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    void updateParameters(const vaylo::SdkSettingsData& parameters) override {
        log.push_back(name + ":" + std::string(parameters.data.begin(), parameters.data.end()));
    }
    // A reference, so the log vector must outlive the updater.
    std::vector<std::string>& log;
    std::string name;
};

class VayloInitializerTest : public ::testing::Test {
protected:
    // Drops the shared initializer, so the next test starts from an unprepared one whatever this
    // test prepared.
    void TearDown() override { VayloInitializer::resetSharedForTesting(); }
    platform::sim::World world;
};

TEST_F(VayloInitializerTest, TheSharedObjectAndItsProvidersStayTheSameWithinOnePlatform) {
    const auto shared = VayloInitializer::shared();
    EXPECT_EQ(VayloInitializer::shared(), shared);
    EXPECT_EQ(shared->serverTimeProvider(), VayloInitializer::shared()->serverTimeProvider());
    EXPECT_EQ(shared->optinManager(), VayloInitializer::shared()->optinManager());
    EXPECT_FALSE(shared->isPrepared());
    vaylo::VayloConfiguration configuration;
    configuration.applicationName = "Shop";
    shared->prepare(configuration);

    {
        // Building a second World installs its platform, and shared() then answers a new
        // initializer whose opt-ins are written to that world's store.
        platform::sim::World next; // a new platform: a fresh, unprepared initializer on its store
        const auto fresh = VayloInitializer::shared();
        EXPECT_NE(fresh, shared);
        EXPECT_FALSE(fresh->isPrepared());
        fresh->optinManager()->setOptinAccepted(vaylo::Optin::userData, true);
        EXPECT_TRUE(next.keyValueStores().standard()->get(vaylo::OptinManager::keyOptinUserData).has_value());
    }
    // The opt-in set inside the inner world never reached the outer world's store.
    EXPECT_FALSE(world.keyValueStores().standard()->get(vaylo::OptinManager::keyOptinUserData).has_value());

    // The inner World's destruction reinstalls the first one, yet shared() answers another new
    // instance, not the prepared one from before.
    const auto again = VayloInitializer::shared(); // the first world is installed again
    EXPECT_NE(again, shared);
    VayloInitializer::resetSharedForTesting();
    EXPECT_NE(VayloInitializer::shared(), again);
}

TEST_F(VayloInitializerTest, PrepareGivesTheRecordsTextsAndEndsTheWaitWhenAsked) {
    const auto initializer = VayloInitializer::shared();
    EXPECT_FALSE(initializer->analyticsInfo()->applicationName().has_value());
    EXPECT_EQ(initializer->analyticsInfo()->libraryVersion(),
              VayloInitializer::shared()->analyticsInfo()->libraryVersion());
    // Before prepare, the library version is the kit's own and no application name is set.
    EXPECT_EQ(initializer->analyticsInfo()->libraryVersion(), std::string(vaylo::AnalyticsInfo::kitVersion()));
    EXPECT_TRUE(initializer->optinManager()->isWaitingForOptins());

    initializer->prepare({.applicationName = "Shop",
                          .applicationVersion = "2.1",
                          .libraryVersion = "9.9",
                          .userAgent = "Shop/2.1",
                          .uploadEndpoint = "https://logs.example.test/v1",
                          .uploadKey = "secret-from-settings",
                          .uploadConnectTimeoutSeconds = 5,
                          .uploadTimeoutSeconds = 20,
                          .waitForOptins = false});
    const auto info = initializer->analyticsInfo();
    EXPECT_EQ(info->applicationName(), "Shop");
    EXPECT_EQ(info->applicationVersion(), "2.1");
    EXPECT_EQ(info->libraryVersion(), "9.9");
    EXPECT_EQ(info->userAgent(), "Shop/2.1");
    EXPECT_EQ(initializer->configuration().uploadTimeoutSeconds, 20);
    EXPECT_FALSE(initializer->optinManager()->isWaitingForOptins());
    // waitForOptins false ends the wait, but the user-data opt-in was never answered, so it reads
    // as not accepted.
    EXPECT_FALSE(initializer->isOptinAccepted(vaylo::Optin::userData)); // no answer is no consent
}

TEST_F(VayloInitializerTest, PrepareKeepsEveryTextUtf8AndWarnsOncePerMemberItMends) {
    using Configuration = vaylo::VayloConfiguration;
    // The UTF-8 bytes of the replacement character that mended text must contain.
    const std::string r = "\xEF\xBF\xBD"; // U+FFFD
    struct Case {
        std::string member;
        std::string given;
        std::string kept;
        // Picks the member under test by reference in any configuration; optional members are
        // dereferenced, so the base configuration must set them.
        std::function<std::string&(Configuration&)> text;
    };
    const std::vector<Case> cases{
        {"applicationName", "Caf\xE9 app", "Caf" + r + " app", // Latin-1
         [](Configuration& c) -> std::string& { return *c.applicationName; }},
        {"applicationVersion", "2.\xC3", "2." + r, // cut inside a character
         [](Configuration& c) -> std::string& { return *c.applicationVersion; }},
        {"libraryVersion", "\xC0\xAF", r + r, // an overlong '/'
         [](Configuration& c) -> std::string& { return *c.libraryVersion; }},
        {"userAgent", "ua/\xED\xA0\x80", "ua/" + r + r + r, // a surrogate
         [](Configuration& c) -> std::string& { return *c.userAgent; }},
        {"uploadEndpoint", "https://logs.example.test/\xFF", "https://logs.example.test/" + r,
         [](Configuration& c) -> std::string& { return c.uploadEndpoint; }},
        {"uploadKey", "key\x80", "key" + r, [](Configuration& c) -> std::string& { return c.uploadKey; }},
    };
    const auto initializer = VayloInitializer::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        // Every text valid ("Café" too) but the case's own.
        Configuration configuration{.applicationName = "Caf\xC3\xA9",
                                    .applicationVersion = "2.1",
                                    .libraryVersion = "9.9",
                                    .userAgent = "Shop/2.1",
                                    .uploadEndpoint = "https://logs.example.test/v1",
                                    .uploadKey = "key"};
        // expected starts as a copy, so every member other than the case's own must come back
        // unchanged.
        Configuration expected = configuration;
        c.text(configuration) = c.given;
        c.text(expected) = c.kept;
        testsupport::ScopedLogCapture capture;
        initializer->prepare(configuration);

        auto kept = initializer->configuration();
        // Pointers to members let one loop compare the four optional texts.
        for (auto& text : {&Configuration::applicationName, &Configuration::applicationVersion,
                           &Configuration::libraryVersion, &Configuration::userAgent}) {
            EXPECT_EQ(kept.*text, expected.*text);
        }
        EXPECT_EQ(kept.uploadEndpoint, expected.uploadEndpoint);
        EXPECT_EQ(kept.uploadKey, expected.uploadKey);
        // The records' texts come from the kept configuration.
        EXPECT_EQ(initializer->analyticsInfo()->applicationName(), expected.applicationName);
        EXPECT_EQ(initializer->analyticsInfo()->userAgent(), expected.userAgent);
        const auto lines = capture->entries();
        // Exactly one warning per prepare, even where one member has several bad bytes; the
        // surrogate case mends into three replacement characters yet still warns once.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, orvane::LogLevel::warning);
        EXPECT_EQ(lines[0].file, "connection/VayloConnection/VayloInitializer");
        EXPECT_EQ(lines[0].message(), "VayloInitializer prepare - the configuration's " + c.member +
                                          " is not UTF-8: its invalid bytes are replaced by U+FFFD");
    }
}

TEST_F(VayloInitializerTest, SettingsBytesReachEveryRegisteredUpdaterInOrder) {
    const auto initializer = VayloInitializer::shared();
    std::vector<std::string> log;
    auto a = std::make_shared<RecordingUpdater>(log, "a");
    auto b = std::make_shared<RecordingUpdater>(log, "b");
    initializer->registerSdkUpdater(a);
    initializer->registerSdkUpdater(b);
    // Registering a second time adds no entry: the log below shows a once, before b.
    initializer->registerSdkUpdater(a);
    const std::string json = R"({"analytics":{}})";
    // The settings bytes are the JSON text as given, and each updater receives them unchanged.
    initializer->updateSdkSettings({{json.begin(), json.end()}});
    EXPECT_EQ(log, (std::vector<std::string>{"a:" + json, "b:" + json}));
}

} // namespace

} // namespace ORVANE_UNITY_ID

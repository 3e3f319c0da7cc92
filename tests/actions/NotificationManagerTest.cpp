/*
 * Tests MultiNotificationManager against a simulated world: the identifier it builds from the
 * bundle id, the hourly clean-up of ended capping rows and the time it keeps in the standard
 * store, save, load and reset of the global and campaign filter chains, which list each
 * configuration call feeds, place result listeners, sound settings read from the library's
 * property list, and the demo accessibility flag. Each test builds managers through the fixture
 * over one reader suite store and a task that must never run. Filters and listeners write into one
 * shared journal, so a test can check the order of calls across chains. The capping helpers read
 * the same campaigns table the manager cleans, and the clean-up assertions depend on that.
 */
#include "FilterTestSupport.hpp"
#include "OrvaneActions/model/Campaign.hpp"
#include "OrvaneActions/model/NotificationTask.hpp"
#include "OrvaneActions/model/PlaceResult.hpp"
#include "OrvaneActions/model/db/CampaignDatabaseHolder.hpp"
#include "OrvaneActions/notification/MultiNotificationManager.hpp"
#include "OrvaneActions/utils/ContentReader.hpp"
#include "OrvaneCommon/DataHolderUserDefaults.hpp"
#include "OrvaneCommon/SQLiteDatabase.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using actionstest::TestPlaceNotification;
using orvane::CampaignDatabaseHolder;
using orvane::DataHolderUserDefaults;
using orvane::MultiNotificationManager;
using orvane::NotificationManager;
using Journal = std::shared_ptr<std::vector<std::string>>;

// The key the manager uses for its next clean-up time. The tests read it from the standard store,
// never from the reader's store.
constexpr const char* kCleanKey = NotificationManager::KEY_CLEAN_FILTERS_CAMPAIGN;

// A campaign that ends at a given time (seconds since 1970; 0: never).
class EndingCampaign final : public orvane::Campaign {
public:
    // Only the id and end date vary. The start date is fixed at 100 because only the end date
    // decides whether a clean-up deletes the row.
    EndingCampaign(std::string id, double endDate) : id_(std::move(id)), endDate_(endDate) {}
    std::string getId() const override { return id_; }
    double getStartDate() const override { return 100; }
    double getEndDate() const override { return endDate_; }
    orvane::ValueMap getFilters() const override { return {}; }
    std::vector<std::shared_ptr<orvane::Interval>> getIntervals() const override { return {}; }

private:
    std::string id_;
    double endDate_;
};

// A filter that lets everything through and writes the calls that matter here
// into a shared journal ("G.create", "C.reset", ...). Saving into a key-value
// holder also leaves "<name>.saved" in it, so a test sees which store got it.
template <typename Holder>
class JournalFilter final : public orvane::NotificationFilter<Holder> {
public:
    JournalFilter(std::string name, Journal journal) : name_(std::move(name)), journal_(std::move(journal)) {}

    std::string getName() override { return name_; }
    bool createNewNotification(const std::shared_ptr<orvane::PlaceNotification>&) override { return note("create"); }
    bool deleteCurrentNotification(const std::shared_ptr<orvane::PlaceNotification>&) override { return true; }
    void onNotificationCreated(const std::shared_ptr<orvane::PlaceNotification>&, bool) override {}
    void onNotificationDeleted(const std::shared_ptr<orvane::PlaceNotification>&, bool) override {}
    void onBackground() override {}
    void onForeground() override {}
    void load(const std::shared_ptr<Holder>&) override { note("load"); }
    void save(const std::shared_ptr<Holder>& holder) override {
        note("save");
        // Only the key-value holder gets the marker. `if constexpr` keeps the campaign database
        // instantiation from needing putBoolean.
        if constexpr (std::is_same_v<Holder, DataHolderUserDefaults>) holder->putBoolean(name_ + ".saved", true);
    }
    void updateParameters(const std::any&) override {}
    void reset() override { note("reset"); }

private:
    // Returns true so that createNewNotification lets every notification through while the call is
    // still recorded.
    bool note(const char* what) {
        journal_->push_back(name_ + "." + what);
        return true;
    }

    std::string name_;
    Journal journal_;
};

using GlobalJournalFilter = JournalFilter<DataHolderUserDefaults>;
using CampaignJournalFilter = JournalFilter<CampaignDatabaseHolder>;

// Never asked to launch anything by these tests.
class IdleTask final : public orvane::NotificationTask {
public:
    void launchNotificationTask(const std::shared_ptr<orvane::PlaceNotification>&,
                                const std::shared_ptr<orvane::DisplayPlaceNotificationDelegate>&) override {
        // ADD_FAILURE marks the test failed without leaving the call, so a stray launch shows up
        // as a failure rather than a crash.
        ADD_FAILURE() << "no notification is launched here";
    }
};

// Records "name:uniqId" for each displayed content, so the journal shows both the order and any
// duplicate calls to the same listener.
class Listener final : public orvane::PlaceResult {
public:
    Listener(std::string name, Journal journal) : name_(std::move(name)), journal_(std::move(journal)) {}
    void onPlaceContentDisplayed(const std::shared_ptr<orvane::PlaceInformation>& placeInformation) override {
        journal_->push_back(name_ + ":" + placeInformation->getUniqId());
    }

private:
    std::string name_;
    Journal journal_;
};

class NotificationManagerTest : public ::testing::Test {
protected:
    // With the shipped bundle resources in place, the sound settings read at construction come
    // from the shipped property list. The "shipped" sound case switches back to them explicitly.
    NotificationManagerTest() { world.files().useShippedBundleResources(); }

    std::shared_ptr<MultiNotificationManager> make() {
        // Each call builds a fresh manager over the same reader store. It therefore sees whatever
        // the world and stores hold at that moment, which is what the looping tests rely on.
        return MultiNotificationManager::create(readerStore, std::make_shared<IdleTask>());
    }

    // The manager loaded, with the notification centre's answer run.
    std::shared_ptr<MultiNotificationManager> makeLoaded() {
        auto manager = make();
        // The notification centre answers load asynchronously, so the manager is only marked
        // loaded once the world has run its queued work.
        manager->load();
        world.runUntilIdle();
        return manager;
    }

    // The clean-up time as the standard store holds it.
    static std::optional<double> storedCleanUpTime() {
        // A default-constructed holder reads the standard store. Returning nullopt for a missing
        // key tells "never written" apart from a stored -1.
        const DataHolderUserDefaults standard;
        if (!standard.contains(kCleanKey)) return std::nullopt;
        return standard.getDouble(kCleanKey);
    }

    // The commit count lets a test tell whether a change was synchronized, not merely written.
    std::size_t standardSyncs() { return world.keyValueStores().standardStore()->synchronizeCount(); }

    void addCappingRow(const std::string& campaignId, double endDate) {
        // addCampaign answers a positive row id on success. An ASSERT inside this void helper
        // returns only from the helper, so the calling test carries on after a failure.
        ASSERT_GT(capping.addCampaign(EndingCampaign(campaignId, endDate), "coolDownTimer", "{}"), 0);
    }

    bool hasCappingRow(const std::string& campaignId) {
        return !capping.getCampaignByIdAndFilterName(campaignId, "coolDownTimer").empty();
    }

    int cappingRowCount() {
        auto db = capping.getDatabase();
        if (!db) return -1;
        // A selection of "1" matches every row. The count is -1 when no database is open, so
        // "missing" is not confused with "empty".
        auto cursor = db->query("campaigns", {"id"}, "1");
        int rows = 0;
        while (cursor && cursor->moveToNext()) ++rows;
        return rows;
    }

    platform::sim::World world;
    std::shared_ptr<platform::MemoryKeyValueStore> readerStore = world.keyValueStores().suiteStore("reader");
    CampaignDatabaseHolder capping;
    Journal journal = std::make_shared<std::vector<std::string>>();
};

// A non-empty bundle id prefixes the manager's own suffix. A missing or empty one falls back to
// "vaylo", for example giving "vaylo.ov.notification.multiNotificationManager".
TEST_F(NotificationManagerTest, IdentifierIsTheBundleIdOrVayloThenTheManagersOwn) {
    struct Case {
        std::optional<std::string> bundleId;
        const char* expected;
    };
    const Case cases[] = {
        {"com.example.shop", "com.example.shop.ov.notification.multiNotificationManager"},
        {std::nullopt, "vaylo.ov.notification.multiNotificationManager"},
        {"", "vaylo.ov.notification.multiNotificationManager"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundleId.value_or("<none>"));
        world.application().setBundleIdentifier(c.bundleId);
        EXPECT_EQ(make()->getNotificationIdentifier(), c.expected);
    }
}

// Trace: at start the "ended" row (start-10) goes and "live" (start+86400) stays, and the next
// time becomes start+3600. At start+3600 the stored time is not earlier than the clock, so nothing
// is deleted or synced. At start+3600.5 the clean-up runs and stores start+7200.5.
TEST_F(NotificationManagerTest, FirstCleanUpRunsAtOnceThenWaitsMoreThanAnHourAfterDeletingRows) {
    const double start = world.now();
    addCappingRow("ended", start - 10);
    addCappingRow("live", start + 86400);
    auto manager = make();
    ASSERT_EQ(manager->getNextTimeBeforeCleaningFiltersCampaign(), -1.0);
    ASSERT_EQ(storedCleanUpTime(), std::nullopt);

    manager->cleanNotificationCampaignCache();
    EXPECT_FALSE(hasCappingRow("ended"));
    EXPECT_TRUE(hasCappingRow("live"));
    EXPECT_EQ(storedCleanUpTime(), std::optional(start + 3600));
    EXPECT_EQ(manager->getNextTimeBeforeCleaningFiltersCampaign(), start + 3600);

    // Exactly an hour on the stored time is not yet earlier than the clock.
    addCappingRow("ended meanwhile", start - 1);
    world.advance(3600);
    const auto syncs = standardSyncs();
    manager->cleanNotificationCampaignCache();
    EXPECT_TRUE(hasCappingRow("ended meanwhile"));
    EXPECT_EQ(storedCleanUpTime(), std::optional(start + 3600));
    EXPECT_EQ(standardSyncs(), syncs);

    world.advance(0.5);
    manager->cleanNotificationCampaignCache();
    EXPECT_FALSE(hasCappingRow("ended meanwhile"));
    EXPECT_TRUE(hasCappingRow("live"));
    EXPECT_EQ(storedCleanUpTime(), std::optional(start + 7200.5));
    EXPECT_GT(standardSyncs(), syncs) << "the new time is committed at once, loaded or not";
}

// With no deleted row neither the in-memory time (still -1) nor the stored key changes. The
// clean-up is therefore not throttled, and the next call right away deletes the newly ended row.
TEST_F(NotificationManagerTest, ACleanUpThatDeletesNothingMovesNothingSoTheNextCallTriesAgain) {
    const double start = world.now();
    addCappingRow("live", start + 86400);
    auto manager = make();

    manager->cleanNotificationCampaignCache();
    EXPECT_EQ(storedCleanUpTime(), std::nullopt);
    EXPECT_EQ(manager->getNextTimeBeforeCleaningFiltersCampaign(), -1.0);

    // No time has passed: the very next call cleans what has ended since.
    addCappingRow("ended", start - 10);
    manager->cleanNotificationCampaignCache();
    EXPECT_FALSE(hasCappingRow("ended"));
    EXPECT_EQ(storedCleanUpTime(), std::optional(start + 3600));
}

// The time is read at construction from the standard store only. start+100 lies ahead of the
// clock, so the row survives the first call. After 100.5 s it is deleted and start+100.5+3600 is
// stored.
TEST_F(NotificationManagerTest, TheCleanUpTimeIsRestoredFromTheStandardStoreAtConstruction) {
    const double start = world.now();
    DataHolderUserDefaults(world.keyValueStores().standardStore()).putDouble(kCleanKey, start + 100);
    // The reader's store is not where the time lives.
    readerStore->set(kCleanKey, start + 5000);
    addCappingRow("ended", start - 10);

    auto manager = make();
    EXPECT_EQ(manager->getNextTimeBeforeCleaningFiltersCampaign(), start + 100);
    manager->cleanNotificationCampaignCache();
    EXPECT_TRUE(hasCappingRow("ended"));

    world.advance(100.5);
    manager->cleanNotificationCampaignCache();
    EXPECT_FALSE(hasCappingRow("ended"));
    EXPECT_EQ(storedCleanUpTime(), std::optional(start + 100.5 + 3600));
}

// Before load, save does nothing: no filter saves, no key and no sync. After load, only the
// default global filter G and the registered campaign filter C save, while S, held only in the
// stock list, does not. The stored time is -1 because no clean-up has run.
TEST_F(NotificationManagerTest, SaveWritesNothingUntilLoadedThenTheTimeAndActiveFiltersOfBothChains) {
    auto manager = make();
    manager->configureDefaultStrategiesFilters(
        {NotificationManager::GlobalFilter(std::make_shared<GlobalJournalFilter>("G", journal))});
    manager->registerNotificationFilterCampaign(
        NotificationManager::CampaignFilter(std::make_shared<CampaignJournalFilter>("C", journal)));
    // In the stock only: never saved.
    manager->registerNotificationFilter(std::make_shared<GlobalJournalFilter>("S", journal));

    const auto syncs = standardSyncs();
    manager->save();
    EXPECT_TRUE(journal->empty());
    EXPECT_EQ(storedCleanUpTime(), std::nullopt);
    EXPECT_EQ(standardSyncs(), syncs);

    manager->load();
    world.runUntilIdle();
    ASSERT_TRUE(manager->getIsLoaded());
    journal->clear();
    manager->save();
    EXPECT_EQ(*journal, (std::vector<std::string>{"G.save", "C.save"}));
    EXPECT_EQ(storedCleanUpTime(), std::optional(-1.0));
    EXPECT_GT(standardSyncs(), syncs);
    // The global chain's state goes to the standard store, not the reader's.
    EXPECT_TRUE(DataHolderUserDefaults().getBoolean("G.saved"));
    EXPECT_EQ(readerStore->get("G.saved"), std::nullopt);
}

// The two rows are added before the manager is made, and one clean-up stores start+3600. reset
// then empties the table, restores -1 and saves, and the manager stays loaded.
TEST_F(NotificationManagerTest, ResetOfALoadedManagerResetsBothChainsThenSavesMinusOneAndAnEmptyTable) {
    const double start = world.now();
    addCappingRow("ended", start - 10);
    addCappingRow("live", start + 86400);
    auto manager = makeLoaded();
    manager->configureDefaultStrategiesFilters(
        {NotificationManager::GlobalFilter(std::make_shared<GlobalJournalFilter>("G", journal))});
    manager->registerNotificationFilterCampaign(
        NotificationManager::CampaignFilter(std::make_shared<CampaignJournalFilter>("C", journal)));
    manager->cleanNotificationCampaignCache();
    ASSERT_EQ(storedCleanUpTime(), std::optional(start + 3600));

    manager->reset();
    // A default filter sits in both the default and the active list of its
    // chain, and a chain resets each list.
    EXPECT_EQ(*journal, (std::vector<std::string>{"G.reset", "G.reset", "C.reset", "C.reset", "G.save", "C.save"}));
    EXPECT_EQ(manager->getNextTimeBeforeCleaningFiltersCampaign(), -1.0);
    EXPECT_EQ(storedCleanUpTime(), std::optional(-1.0));
    EXPECT_EQ(cappingRowCount(), 0);
    EXPECT_TRUE(manager->getIsLoaded());
}

// The two configureDefaultStrategiesFilters calls add up, so "twice" runs once per call and
// "after" once. The added, stock and "campaign added" filters are not run by either test call.
TEST_F(NotificationManagerTest, EachConfigurationCallReachesItsOwnChainAndList) {
    auto manager = make();
    auto twice = std::make_shared<GlobalJournalFilter>("twice", journal);
    manager->configureDefaultStrategiesFilters({NotificationManager::GlobalFilter(twice)});
    manager->configureDefaultStrategiesFilters(
        {NotificationManager::GlobalFilter(twice),
         NotificationManager::GlobalFilter(std::make_shared<GlobalJournalFilter>("after", journal))});
    // Neither of these is active before a settings update.
    manager->addNotificationFilter(std::make_shared<GlobalJournalFilter>("added", journal));
    manager->configureStrategiesFilters(
        {NotificationManager::GlobalFilter(std::make_shared<GlobalJournalFilter>("stock", journal))});
    manager->registerNotificationFilterCampaign(
        NotificationManager::CampaignFilter(std::make_shared<CampaignJournalFilter>("campaign", journal)));
    manager->addFilterCampaign(
        NotificationManager::CampaignFilter(std::make_shared<CampaignJournalFilter>("campaign added", journal)));

    const auto placeNotification = actionstest::notification();
    EXPECT_TRUE(manager->testNotificationFilters(placeNotification));
    EXPECT_EQ(*journal, (std::vector<std::string>{"twice.create", "twice.create", "after.create"}));
    journal->clear();
    EXPECT_TRUE(manager->testNotificationFiltersCampaign(placeNotification));
    EXPECT_EQ(*journal, (std::vector<std::string>{"campaign.create"}));
}

// The content reader always comes first, then listeners in the order they were added, with the
// duplicate kept. finalize reaches each listener entry, so "first" records n1 twice.
TEST_F(NotificationManagerTest, PlaceResultsStartWithTheSpeechReaderAndAFinalisedNotificationReachesListenersInOrder) {
    auto manager = make();
    auto first = std::make_shared<Listener>("first", journal);
    auto second = std::make_shared<Listener>("second", journal);
    manager->addPlaceResult(first);
    manager->addPlaceResult(second);
    manager->addPlaceResult(first);

    const auto results = manager->getPlaceResults();
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0], std::static_pointer_cast<orvane::PlaceResult>(manager->getContentReader()));
    EXPECT_EQ(results[1], first);
    EXPECT_EQ(results[2], second);
    EXPECT_EQ(results[3], first);

    manager->finalize(std::make_shared<TestPlaceNotification>("place", "n1"));
    EXPECT_EQ(*journal, (std::vector<std::string>{"first:n1", "second:n1", "first:n1"}));
}

// Three bundle directories: the shipped one (not authorized, no file), a custom one whose
// Info.plist authorizes "chime.caf", and an empty one where the plist is missing and the defaults
// false and "" hold. Each construction logs exactly one debug line from
// SoundNotificationParameter's init().
TEST_F(NotificationManagerTest, SoundSettingsComeFromTheLibrarysPropertyList) {
    const fs::path custom = world.files().root() / "custom-bundle";
    fs::create_directories(custom);
    std::ofstream(custom / "Info.plist")
        << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
           R"(<key>notificationSoundAuthorized</key><true/>)"
           R"(<key>notificationSoundFile</key><string>chime.caf</string></dict></plist>)";
    const fs::path empty = world.files().root() / "empty-bundle";
    fs::create_directories(empty);

    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool authorized;
        const char* file;
        const char* line;
    };
    const Case cases[] = {
        {"shipped", [&] { world.files().useShippedBundleResources(); }, false, "",
         "SoundNotification - load from plist authorized: false - file: "},
        {"custom", [&] { world.files().setBundleResourceDirectory("OrvaneActions", custom); }, true, "chime.caf",
         "SoundNotification - load from plist authorized: true - file: chime.caf"},
        {"missing", [&] { world.files().setBundleResourceDirectory("OrvaneActions", empty); }, false, "",
         "SoundNotification - can't find plist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // The capture starts after the bundle is arranged and before the manager is built, so it
        // holds only that construction's lines.
        testsupport::ScopedLogCapture capture;
        auto manager = make();
        EXPECT_EQ(manager->isSoundAuthorized(), c.authorized);
        EXPECT_EQ(manager->getSoundFile(), c.file);
        const auto lines = capture->matching("SoundNotification - ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].message(), c.line);
        EXPECT_EQ(lines[0].level, orvane::LogLevel::debug);
        EXPECT_EQ(lines[0].file, "actions/OrvaneActions/notification/updater/SoundNotificationParameter");
        EXPECT_EQ(lines[0].function, "init()");
    }
}

TEST_F(NotificationManagerTest, DemoAccessibilityIsStoredInTheStoreGivenToTheManager) {
    auto manager = make();
    // The flag goes to the store given at creation, with one synchronize per change, and never to
    // the standard store.
    const char* key = orvane::ContentReader::keyIsAccessibilityEnabled;

    manager->enableDemoAccessibility();
    EXPECT_EQ(readerStore->get(key), std::optional<platform::KeyValue>(true));
    EXPECT_EQ(readerStore->synchronizeCount(), 1u);
    EXPECT_EQ(manager->getContentReader()->isAccessibilityEnabled(), std::optional(true));

    manager->disableDemoAccessibility();
    EXPECT_EQ(readerStore->get(key), std::optional<platform::KeyValue>(false));
    EXPECT_EQ(readerStore->synchronizeCount(), 2u);
    EXPECT_EQ(world.keyValueStores().standardStore()->get(key), std::nullopt);
}

} // namespace

} // namespace ORVANE_UNITY_ID

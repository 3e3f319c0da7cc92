#include "FilterTestSupport.hpp"
#include "PlaceJsonTestSupport.hpp"

#include "OrvaneActions/model/NotificationTask.hpp"
#include "OrvaneActions/model/PlaceNotificationImage.hpp"
#include "OrvaneActions/notification/MultiNotificationManager.hpp"
#include "OrvaneActions/notification/NotificationManagerDataHolder.hpp"
#include "OrvaneActions/notification/builder/NotificationImageTask.hpp"
#include "OrvaneActions/notification/updater/NotificationManagerParameters.hpp"
#include "OrvaneCommon/FileUtils.hpp"
#include "OrvaneCommon/SQLiteDatabase.hpp"
#include "platform/imagecodec/LinuxImageCodec.hpp"
#include "platform/sim/World.hpp"
#include "support/ImageFixtures.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using actionstest::TestPlaceJsonManager;
using actionstest::TestPlaceNotification;
using orvane::CampaignDatabaseHolder;
using orvane::DataHolderUserDefaults;
using orvane::MultiNotificationManager;
using orvane::PlaceNotification;

using Journal = std::shared_ptr<std::vector<std::string>>;

// A filter that answers as told and writes each decision and outcome it is
// told into a journal shared by both chains ("G.create n1", "C.deleted n2 false").
template <typename Holder>
class ScriptedFilter final : public orvane::NotificationFilter<Holder> {
public:
    ScriptedFilter(std::string name, Journal journal) : name_(std::move(name)), journal_(std::move(journal)) {}
    bool allowCreation = true;
    bool allowDeletion = true;

    std::string getName() override { return name_; }
    bool createNewNotification(const std::shared_ptr<PlaceNotification>& n) override {
        note("create " + n->getUniqId());
        return allowCreation;
    }
    bool deleteCurrentNotification(const std::shared_ptr<PlaceNotification>& n) override {
        note("delete " + n->getUniqId());
        return allowDeletion;
    }
    void onNotificationCreated(const std::shared_ptr<PlaceNotification>& n, bool created) override {
        note("created " + n->getUniqId() + (created ? " true" : " false"));
    }
    void onNotificationDeleted(const std::shared_ptr<PlaceNotification>& n, bool deleted) override {
        note("deleted " + n->getUniqId() + (deleted ? " true" : " false"));
    }
    void onBackground() override { note("background"); }
    void onForeground() override { note("foreground"); }
    void load(const std::shared_ptr<Holder>&) override { note("load"); }
    void save(const std::shared_ptr<Holder>&) override { note("save"); }
    void reset() override { note("reset"); }
    void updateParameters(const std::any&) override { note("parameters"); }

private:
    void note(const std::string& what) { journal_->push_back(name_ + "." + what); }
    std::string name_;
    Journal journal_;
};

// A task that keeps each launch and calls back only when told, as one that
// downloads an image would.
class LateTask final : public orvane::NotificationTask {
public:
    void launchNotificationTask(const std::shared_ptr<PlaceNotification>& placeNotification,
                                const std::shared_ptr<orvane::DisplayPlaceNotificationDelegate>& delegate) override {
        launches.emplace_back(placeNotification, delegate);
    }
    void callBackAll() {
        auto pending = std::move(launches);
        launches.clear();
        for (auto& [notification, delegate] : pending) {
            delegate->displayPlaceNotification(std::make_shared<orvane::PlaceNotificationImage>(notification));
        }
    }
    std::vector<
        std::pair<std::shared_ptr<PlaceNotification>, std::shared_ptr<orvane::DisplayPlaceNotificationDelegate>>>
        launches;
};

// Records each content it is told was displayed.
class RecordingResult final : public orvane::PlaceResult {
public:
    explicit RecordingResult(Journal journal) : journal_(std::move(journal)) {}
    void onPlaceContentDisplayed(const std::shared_ptr<orvane::PlaceInformation>& content) override {
        journal_->push_back("result " + content->getUniqId());
    }

private:
    Journal journal_;
};

std::shared_ptr<TestPlaceNotification> content(const std::string& uniqId, const std::string& placeId = "",
                                               int dwellTime = 0) {
    auto made = std::make_shared<TestPlaceNotification>(placeId.empty() ? "place-" + uniqId : placeId, uniqId);
    made->setDwellTime(dwellTime);
    return made;
}

std::vector<std::string> ids(const MultiNotificationManager::Contents& contents) {
    std::vector<std::string> result;
    for (const auto& c : contents) result.push_back(c->getUniqId());
    return result;
}

bool contains(const std::vector<std::string>& list, const std::string& entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
}

class MultiNotificationManagerTest : public ::testing::Test {
protected:
    void SetUp() override { manager = makeManager(); }

    std::shared_ptr<MultiNotificationManager> makeManager(bool withJson = true,
                                                          std::shared_ptr<orvane::NotificationTask> task = nullptr) {
        auto made = MultiNotificationManager::create(world.keyValueStores().suite("reader"),
                                                     task ? task : std::make_shared<orvane::NotificationImageTask>());
        global = std::make_shared<ScriptedFilter<DataHolderUserDefaults>>("G", journal);
        campaign = std::make_shared<ScriptedFilter<CampaignDatabaseHolder>>("C", journal);
        made->configureDefaultStrategiesFilters({MultiNotificationManager::GlobalFilter(global)});
        made->registerNotificationFilterCampaign(MultiNotificationManager::CampaignFilter(campaign));
        if (withJson) made->registerPlaceJsonManager(json);
        return made;
    }

    int treat(const MultiNotificationManager::Notifications& list) {
        const int count = manager->proximityContentsInBackground(list);
        world.runUntilIdle();
        return count;
    }

    std::vector<std::string> journalOf(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& line : *journal) {
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        }
        return found;
    }

    std::optional<std::string> listFile(const char* name) { return orvane::FileUtils::loadTextFromFileSync(name); }

    platform::sim::World world;
    std::shared_ptr<TestPlaceJsonManager> json = std::make_shared<TestPlaceJsonManager>();
    Journal journal = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ScriptedFilter<DataHolderUserDefaults>> global;
    std::shared_ptr<ScriptedFilter<CampaignDatabaseHolder>> campaign;
    std::shared_ptr<MultiNotificationManager> manager;
};

// The delay is the dwell time in whole seconds, at least one; the fake dwell
// time replaces delays of two seconds or more, and is itself at least one.
TEST_F(MultiNotificationManagerTest, DelaysFollowTheDwellTimeAndTheFakeDwellTime) {
    struct Case {
        int dwellTime;
        std::optional<int> fakeDelay;
        double expectedDelay;
    };
    const Case cases[] = {
        {0, {}, 1},   {1999, {}, 1}, {2000, {}, 2}, {12500, {}, 12}, {-5000, {}, 1},
        {1500, 5, 1}, {2500, 5, 5},  {60000, 1, 1}, {60000, 0, 1},   {2500, -3, 1},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("dwell " + std::to_string(c.dwellTime));
        manager->configureFakeDwellTime(c.fakeDelay.has_value(), c.fakeDelay.value_or(0));
        auto next = content("n" + std::to_string(index++), "", c.dwellTime);
        const double now = world.now();
        ASSERT_EQ(treat({next}), 1);
        const auto requests = world.notifications().addedRequests();
        ASSERT_FALSE(requests.empty());
        ASSERT_TRUE(requests.back().request.trigger.has_value());
        EXPECT_EQ(requests.back().request.trigger->seconds, c.expectedDelay);
        EXPECT_EQ(requests.back().request.identifier, next->getUniqId());
        EXPECT_EQ(next->getDeliveredDate(), now + c.expectedDelay);
        // A one-second notification is displayed once the centre accepted it;
        // a longer one waits to be finalised.
        const bool displayed = contains(ids(manager->getLastDisplayedContent()), next->getUniqId());
        const bool waiting = contains(ids(manager->getContentToFinalise()), next->getUniqId());
        EXPECT_EQ(displayed, c.expectedDelay == 1);
        EXPECT_EQ(waiting, c.expectedDelay != 1);
    }
}

// A downloaded image is attached; once the centre holds its copy, the
// download's own folder is gone.
TEST_F(MultiNotificationManagerTest, AnAttachedImagesFolderGoesOnceTheCentreHoldsItsCopy) {
    class FixedDownloader final : public orvane::Downloader {
    public:
        orvane::Promise<std::any> downloadFile(const std::string&) override {
            return orvane::Promise<std::any>::fulfilled(
                orvane::Downloader::Bytes(platform::imagecodec::LinuxImageCodec()
                                              .encodePng(testsupport::halves(8, 4, testsupport::red, testsupport::blue))
                                              .value()));
        }
    };
    manager = makeManager(true, std::make_shared<orvane::NotificationImageTask>(std::make_shared<FixedDownloader>()));
    auto next = content("pictured");
    next->setImage("https://example.com/a.png");
    ASSERT_EQ(treat({next}), 1);
    const auto added = world.notifications().addedRequests();
    ASSERT_EQ(added.size(), 1u);
    ASSERT_EQ(added[0].request.content.attachments.size(), 1u);
    const auto downloaded = added[0].request.content.attachments[0].file;
    EXPECT_EQ(downloaded.filename(), "image.png");
    EXPECT_FALSE(std::filesystem::exists(downloaded.parent_path()));
    const auto pending = world.notifications().pending();
    ASSERT_EQ(pending.size(), 1u);
    ASSERT_EQ(pending[0].content.attachments.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(pending[0].content.attachments[0].file));
    EXPECT_EQ(pending[0].content.attachments[0].identifier, "https://example.com/a.png");
}

TEST_F(MultiNotificationManagerTest, ALongerNotificationIsFinalisedByTheFirstLoadWithinASecondOfItsDate) {
    auto listener = std::make_shared<RecordingResult>(journal);
    manager->addPlaceResult(listener);
    auto late = content("late", "", 30000);
    ASSERT_EQ(treat({late}), 1);
    ASSERT_EQ(ids(manager->getContentToFinalise()), std::vector<std::string>{"late"});
    EXPECT_FALSE(contains(*journal, "G.created late true"));

    world.advance(28);
    manager->load();
    world.runUntilIdle();
    EXPECT_EQ(ids(manager->getContentToFinalise()), std::vector<std::string>{"late"});

    world.advance(1.5);
    manager->load();
    EXPECT_TRUE(manager->getContentToFinalise().empty());
    EXPECT_EQ(ids(manager->getLastDisplayedContent()), std::vector<std::string>{"late"});
    // Both chains hear of the creation, global first, then the listeners.
    std::vector<std::string> told;
    for (const auto& line : *journal) {
        if (line.find("created") != std::string::npos || line.rfind("result", 0) == 0) told.push_back(line);
    }
    EXPECT_EQ(told, (std::vector<std::string>{"G.created late true", "C.created late true", "result late"}));
}

// The request accepted and kept to finalise is on disk before the queue goes
// idle: after a restart, the first load() once it is due finalises it.
TEST_F(MultiNotificationManagerTest, ANotificationWaitingOutItsDwellTimeIsFinalisedAfterARestart) {
    ASSERT_EQ(treat({content("late", "", 30000)}), 1);
    ASSERT_EQ(ids(manager->getContentToFinalise()), std::vector<std::string>{"late"});

    manager.reset(); // the application restarts
    manager = makeManager();
    manager->addPlaceResult(std::make_shared<RecordingResult>(journal));
    journal->clear();
    world.advance(30);
    manager->load();
    world.runUntilIdle();
    EXPECT_TRUE(manager->getContentToFinalise().empty());
    EXPECT_EQ(ids(manager->getLastDisplayedContent()), std::vector<std::string>{"late"});
    EXPECT_TRUE(contains(*journal, "G.created late true"));
    EXPECT_TRUE(contains(*journal, "C.created late true"));
    EXPECT_TRUE(contains(*journal, "result late"));

    // And the finalisation is on disk in turn.
    orvane::NotificationManagerDataHolder reader;
    reader.registerPlaceJsonManager(json);
    EXPECT_TRUE(reader.getContentToFinalise().empty());
    EXPECT_EQ(ids(reader.getLastDisplayedContent()), std::vector<std::string>{"late"});
}

// The host's code runs with the capping store's write lock free: another
// connection can write the store from the global chain's delegate, the
// notification task and a place-result listener.
TEST_F(MultiNotificationManagerTest, TheHostsCodeRunsWithTheCappingStoreFree) {
    // Writes a row and deletes it on a connection of its own that does not
    // wait for a lock; answers whether both went through.
    const auto storeWritable = [this] {
        auto db = orvane::SQLiteDatabase::open(
            world.files().applicationSupportDirectory() / CampaignDatabaseHolder::kDatabaseName, false);
        return db && db->execSQL("PRAGMA busy_timeout = 0") &&
               db->execSQL("INSERT INTO campaigns (campaign_id, filter_name, filter_values, start_date) "
                           "VALUES ('probe', 'probe', '{}', 0)") &&
               db->execSQL("DELETE FROM campaigns WHERE campaign_id = 'probe'");
    };
    class Probe final : public orvane::NotificationFilterDelegate,
                        public orvane::NotificationTask,
                        public orvane::PlaceResult {
    public:
        explicit Probe(std::function<bool()> writable) : writable_(std::move(writable)) {}
        std::vector<std::string> seen;
        void notificationRefused(const std::string&, const std::shared_ptr<PlaceNotification>&) override {
            note("delegate");
        }
        void notificationDeletionRefused(const std::string&, const std::shared_ptr<PlaceNotification>&) override {}
        void launchNotificationTask(
            const std::shared_ptr<PlaceNotification>& placeNotification,
            const std::shared_ptr<orvane::DisplayPlaceNotificationDelegate>& delegate) override {
            note("task");
            delegate->displayPlaceNotification(std::make_shared<orvane::PlaceNotificationImage>(placeNotification));
        }
        void onPlaceContentDisplayed(const std::shared_ptr<orvane::PlaceInformation>&) override { note("listener"); }

    private:
        void note(const std::string& who) { seen.push_back(who + (writable_() ? " free" : " locked")); }
        std::function<bool()> writable_;
    };
    auto probe = std::make_shared<Probe>(storeWritable);
    manager = makeManager(true, probe);
    manager->setNotificationFilterDelegate(probe);
    manager->addPlaceResult(probe);
    ASSERT_NE(manager->getCampaignDatabaseHolder()->getDatabase(), nullptr);

    ASSERT_EQ(treat({content("shown")}), 1);
    global->allowCreation = false;
    ASSERT_EQ(treat({content("refused")}), 0);
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"task free", "listener free", "delegate free"}));
}

TEST_F(MultiNotificationManagerTest, TheRequestCarriesTheJsonTextAndThreadOnlyWithAJsonManager) {
    auto first = content("n1", "shop");
    ASSERT_EQ(treat({first}), 1);
    const auto request = world.notifications().addedRequests().back().request;
    EXPECT_EQ(request.identifier, "n1");
    EXPECT_EQ(request.content.title, "title");
    EXPECT_EQ(request.content.body, "body");
    EXPECT_EQ(request.content.threadIdentifier, "shop");
    const nlohmann::json expected = {
        {MultiNotificationManager::KEY_NOTIFICATION_MANAGER_SOURCE, true},
        {MultiNotificationManager::KEY_PLACE_NOTIFICATION_JSON, json->placeInformationToJson(first)}};
    EXPECT_EQ(request.content.userInfo, expected);
    EXPECT_FALSE(request.content.sound.has_value());

    auto bare = makeManager(false);
    ASSERT_EQ(bare->proximityContentsInBackground({content("n2", "shop")}), 1);
    world.runUntilIdle();
    const auto plain = world.notifications().addedRequests().back().request;
    EXPECT_EQ(plain.identifier, "n2");
    EXPECT_TRUE(plain.content.userInfo.is_null());
    EXPECT_EQ(plain.content.threadIdentifier, "");
}

// A refused request, or no builder, is an error line: the content is neither
// displayed nor kept to finalise, and no filter hears of a creation.
TEST_F(MultiNotificationManagerTest, ANotificationThatCouldNotBeScheduledNeverCountsAsShown) {
    testsupport::ScopedLogCapture log;
    world.notifications().refuseNextAdds(2, platform::NotificationError{7, "not now"});
    ASSERT_EQ(treat({content("quick"), content("slow", "", 5000)}), 2);
    EXPECT_TRUE(manager->getLastDisplayedContent().empty());
    EXPECT_TRUE(manager->getContentToFinalise().empty());
    EXPECT_TRUE(journalOf("G.created").empty());
    EXPECT_EQ(log->matching("refused").size(), 2u);

    manager->registerNotificationBuilder(nullptr);
    ASSERT_EQ(treat({content("unbuilt")}), 1);
    EXPECT_TRUE(log->contains("You need to provide a default implementation to be able to have a notification..."));
    EXPECT_EQ(world.notifications().addCount(), 2u);
    EXPECT_TRUE(manager->getLastDisplayedContent().empty());
}

// A one-second notification is finalised from the centre's answer, after the
// treatment: a later entry of the same treatment does not withdraw it.
TEST_F(MultiNotificationManagerTest, NotificationsOfOneTreatmentDoNotWithdrawEachOther) {
    ASSERT_EQ(treat({content("a", "place-a"), content("b", "place-b")}), 2);
    EXPECT_EQ(ids(manager->getLastDisplayedContent()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(world.notifications().deliveredRemovalCount(), 0u);
}

TEST_F(MultiNotificationManagerTest, TheCountIsOfContentsHandedToTheTaskNotOfNotificationsShown) {
    auto task = std::make_shared<LateTask>();
    manager = makeManager(true, task);
    campaign->allowCreation = true;
    global->allowCreation = true;
    ASSERT_EQ(treat({content("a"), content("b")}), 2);
    EXPECT_TRUE(manager->getLastDisplayedContent().empty());
    EXPECT_EQ(world.notifications().addCount(), 0u);

    task->callBackAll();
    world.runUntilIdle();
    EXPECT_EQ(ids(manager->getLastDisplayedContent()), (std::vector<std::string>{"a", "b"}));

    global->allowCreation = false;
    EXPECT_EQ(treat({content("c")}), 0);
    EXPECT_TRUE(task->launches.empty());
    EXPECT_FALSE(contains(*journal, "C.create c")); // the global chain refused first
}

TEST_F(MultiNotificationManagerTest, TreatmentRoads) {
    // The same list twice: nothing new, nothing touched, all redundant.
    auto a = content("a", "place-a");
    auto b = content("b", "place-b");
    ASSERT_EQ(treat({a, b}), 2);
    const auto adds = world.notifications().addCount();
    journal->clear();
    EXPECT_EQ(treat({a, b}), 0);
    EXPECT_EQ(world.notifications().addCount(), adds);
    EXPECT_EQ(world.notifications().deliveredRemovalCount(), 0u);
    EXPECT_TRUE(journalOf("G.create ").empty());
    EXPECT_EQ(ids(manager->getRedundantContent()), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(manager->isRedondant(a));
    EXPECT_TRUE(listFile(orvane::NotificationManagerDataHolder::keyReceivedContents).has_value());

    // First seen without content, then with it: never notified on entry.
    auto empty = content("e", "place-e");
    empty->setHasContent(false);
    EXPECT_EQ(treat({a, b, empty}), 0);
    auto filled = content("e", "place-e");
    EXPECT_EQ(treat({a, b, filled}), 0);
    EXPECT_FALSE(contains(*journal, "G.create e"));
}

TEST_F(MultiNotificationManagerTest, AnExitContentIsOfferedOnceItsPlaceIsLeftBeforeTheEntries) {
    testsupport::ScopedLogCapture log;
    auto exit = content("exit", "place-x");
    exit->setNotificationIsOnExit(true);
    EXPECT_EQ(treat({exit}), 0);
    EXPECT_TRUE(journalOf("G.create ").empty());

    auto entry = content("entry", "place-y");
    EXPECT_EQ(treat({entry}), 2);
    EXPECT_EQ(journalOf("G.create "), (std::vector<std::string>{"G.create exit", "G.create entry"}));

    // Left again with nothing new: the exit is offered after the withdrawal
    // for no content.
    log.sink().clear();
    auto exit2 = content("exit2", "place-z");
    exit2->setNotificationIsOnExit(true);
    EXPECT_EQ(treat({exit2}), 0);
    journal->clear();
    EXPECT_EQ(treat({}), 1);
    EXPECT_TRUE(
        log->contains("--------------------------NO ENTER DETECTED BUT SOME EXIT -----------------------------"));
    EXPECT_TRUE(contains(*journal, "G.create exit2"));
}

TEST_F(MultiNotificationManagerTest, TwoEmptyListsWithdrawWhatIsNeitherExitNorPersistent) {
    testsupport::ScopedLogCapture log;
    auto plain = content("plain", "p1");
    auto persistent = content("persistent", "p2");
    persistent->setNotificationIsPersistent(true);
    ASSERT_EQ(treat({plain, persistent}), 2);
    ASSERT_EQ(manager->notificationDisplayedCount(), 2);

    treat({});
    EXPECT_TRUE(log->contains("--------------------------NOTHING DETECTED-----------------------------"));
    EXPECT_EQ(ids(manager->getLastDisplayedContent()), std::vector<std::string>{"persistent"});
    EXPECT_EQ(world.notifications().removedDeliveredIdentifiers(), std::vector<std::string>{"plain"});
    EXPECT_TRUE(contains(*journal, "G.deleted plain true"));
    EXPECT_TRUE(contains(*journal, "C.deleted plain true"));
}

TEST_F(MultiNotificationManagerTest, AWithdrawalRefusedByAChainStillTellsTheFiltersAndCleansUp) {
    ASSERT_EQ(treat({content("a", "p1")}), 1);
    global->allowDeletion = false;
    journal->clear();
    treat({});
    EXPECT_EQ(manager->notificationDisplayedCount(), 1);
    EXPECT_FALSE(contains(*journal, "C.delete a")); // the global chain said no first
    EXPECT_EQ(journalOf("G.deleted"), std::vector<std::string>{"G.deleted a false"});
    EXPECT_EQ(journalOf("C.deleted"), std::vector<std::string>{"C.deleted a false"});
    EXPECT_EQ(world.notifications().deliveredRemovalCount(), 0u);

    // An empty displayed list asks no chain but still tells the filters.
    manager->reset();
    journal->clear();
    manager->cancelNotification(content("gone"));
    EXPECT_EQ(*journal, (std::vector<std::string>{"G.deleted gone false", "C.deleted gone false"}));
}

// Which displayed notifications are withdrawn before a new one (or for no
// content), by place, kind, redundancy and the accumulate switch.
TEST_F(MultiNotificationManagerTest, TheDeletionTable) {
    auto same = content("same", "here");
    auto other = content("other", "there");
    auto exit = content("exit", "there");
    exit->setNotificationIsOnExit(true);
    auto kept = content("kept", "there"); // still in proximity: redundant
    global->allowCreation = false;        // nothing is launched while the lists are set up
    treat({kept});
    treat({kept});
    ASSERT_TRUE(manager->isRedondant(kept));
    for (const auto& d : {same, other, exit, kept}) manager->addDisplayedContent(d);

    struct Case {
        std::shared_ptr<PlaceNotification> next;
        bool accumulate;
        bool fakeEnabled;
        bool fakeValue;
        std::vector<std::string> deletable;
    };
    const auto newcomer = content("new", "here");
    const Case cases[] = {
        {nullptr, false, false, true, {"same", "other"}},
        {nullptr, true, false, false, {"same", "other"}},
        {newcomer, false, false, true, {"other", "exit", "kept"}},
        {newcomer, true, false, false, {"other"}},
        // The fake switch, when enabled, replaces the accumulate one.
        {newcomer, false, true, true, {"other"}},
        {newcomer, true, true, false, {"other", "exit", "kept"}},
    };
    for (const auto& c : cases) {
        manager->setAccumulateNotifs(c.accumulate);
        manager->configureFakeCumul(c.fakeEnabled, c.fakeValue);
        EXPECT_EQ(ids(manager->getDeletableDisplayedContent(c.next)), c.deletable);
    }
}

TEST_F(MultiNotificationManagerTest, APendingNotificationIsCancelledWhenItsContentIsGoneButAnExitOneIsNot) {
    auto waiting = content("waiting", "p1", 30000);
    auto exit = content("exit", "p2", 5000);
    exit->setNotificationIsOnExit(true);
    ASSERT_EQ(treat({waiting, exit}), 1);
    ASSERT_EQ(treat({}), 1); // the exit content is offered now that its place is left
    EXPECT_EQ(ids(manager->getContentToFinalise()), std::vector<std::string>{"exit"});
    EXPECT_EQ(world.notifications().removedPendingIdentifiers(), std::vector<std::string>{"waiting"});

    // The next list, which cannot hold the exit content, keeps it pending.
    treat({content("other", "p3")});
    EXPECT_TRUE(contains(ids(manager->getContentToFinalise()), "exit"));
    const auto pending = world.notifications().pending();
    EXPECT_TRUE(std::any_of(pending.begin(), pending.end(), [](const auto& r) { return r.identifier == "exit"; }));
}

// At start the displayed list comes from its file; the centre's answer then
// drops only the entries it no longer lists and whose date has passed.
TEST_F(MultiNotificationManagerTest, NarrowingKeepsTheLoadedListAndWhatWasFinalisedMeanwhile) {
    ASSERT_EQ(treat({content("cleared", "p1"), content("shown", "p2")}), 2);
    world.advance(2); // both delivered by the centre
    ASSERT_EQ(world.notifications().delivered().size(), 2u);
    world.notifications().clearDelivered("cleared");

    manager.reset(); // the application restarts
    manager = makeManager();
    manager->load(); // asks the centre; its answer is not in yet
    EXPECT_EQ(ids(manager->getLastDisplayedContent()), (std::vector<std::string>{"cleared", "shown"}));
    auto fresh = content("fresh", "p2");
    manager->finalize(fresh); // finalised before the answer arrives; not delivered yet
    fresh->setDeliveredDate(world.now() + 1);
    world.runUntilIdle();
    EXPECT_EQ(ids(manager->getLastDisplayedContent()), (std::vector<std::string>{"shown", "fresh"}));
    // The narrowed list is on disk too.
    orvane::NotificationManagerDataHolder reader;
    reader.registerPlaceJsonManager(json);
    EXPECT_EQ(ids(reader.getLastDisplayedContent()), (std::vector<std::string>{"shown", "fresh"}));
}

// Without a JSON manager no list is read or written (reset() excepted); the
// lists load at the first load() that finds one, keeping what was added.
TEST_F(MultiNotificationManagerTest, ListsWaitForAJsonManager) {
    ASSERT_EQ(treat({content("stored", "p1")}), 1);
    const auto before = listFile(orvane::NotificationManagerDataHolder::keyDisplayedContents);
    ASSERT_TRUE(before.has_value());

    manager.reset();
    manager = makeManager(false);
    manager->load();
    ASSERT_EQ(treat({content("meanwhile", "p2")}), 1);
    EXPECT_EQ(ids(manager->getLastDisplayedContent()), std::vector<std::string>{"meanwhile"});
    manager->save();
    EXPECT_EQ(listFile(orvane::NotificationManagerDataHolder::keyDisplayedContents), before);

    manager->registerPlaceJsonManager(json);
    manager->load();
    EXPECT_EQ(ids(manager->getLastDisplayedContent()), (std::vector<std::string>{"stored", "meanwhile"}));
    // The received list of the treatment since start is newer than the file's.
    EXPECT_EQ(ids(manager->getLastReceivedContent()), std::vector<std::string>{"meanwhile"});
    manager->save();
    orvane::NotificationManagerDataHolder reader;
    reader.registerPlaceJsonManager(json);
    EXPECT_EQ(ids(reader.getLastDisplayedContent()), (std::vector<std::string>{"stored", "meanwhile"}));

    // reset() writes four empty lists, JSON manager or not.
    auto bare = makeManager(false);
    bare->reset();
    EXPECT_TRUE(reader.getLastDisplayedContent().empty());
    EXPECT_TRUE(reader.getLastReceivedContent().empty());
}

// The lists read from their files keep their order and duplicates; saved
// unchanged, the files are unchanged. A removal takes every entry of the uniq
// id, an addition of a listed one changes nothing, and a content removed and
// added again goes to the end, in memory and on disk.
TEST_F(MultiNotificationManagerTest, ListsKeepTheirOrderThroughRemovalsAndAdditions) {
    const auto later = [&](const std::string& uniqId) {
        auto made = content(uniqId);
        made->setDeliveredDate(world.now() + 100); // neither narrowed away nor due
        return made;
    };
    {
        orvane::NotificationManagerDataHolder writer;
        writer.registerPlaceJsonManager(json);
        writer.saveDisplayedContent({later("a"), later("b"), later("a"), later("c"), later("d")});
        writer.saveToFinaliseContent({later("x"), later("y"), later("x")});
    }
    const auto displayedFile = listFile(orvane::NotificationManagerDataHolder::keyDisplayedContents);
    const auto toFinaliseFile = listFile(orvane::NotificationManagerDataHolder::keyToFinaliseContents);
    manager->load();
    world.runUntilIdle();
    manager->save();
    EXPECT_EQ(ids(manager->getLastDisplayedContent()), (std::vector<std::string>{"a", "b", "a", "c", "d"}));
    EXPECT_EQ(ids(manager->getContentToFinalise()), (std::vector<std::string>{"x", "y", "x"}));
    EXPECT_EQ(listFile(orvane::NotificationManagerDataHolder::keyDisplayedContents), displayedFile);
    EXPECT_EQ(listFile(orvane::NotificationManagerDataHolder::keyToFinaliseContents), toFinaliseFile);

    manager->removeDisplayedNotification(later("a"));
    manager->addDisplayedContent(later("b"));
    manager->removeDisplayedNotification(later("c"));
    manager->addDisplayedContent(later("a"));
    manager->addDisplayedContent(later("c"));
    manager->removeDisplayedNotification(later("absent"));
    manager->removeNotificationToFinalize(later("x"));
    manager->addNotificationToFinalize(later("y"));
    manager->addNotificationToFinalize(later("x"));
    EXPECT_EQ(manager->notificationDisplayedCount(), 4);
    world.runUntilIdle();

    const std::vector<std::string> displayed{"b", "d", "a", "c"};
    const std::vector<std::string> toFinalise{"y", "x"};
    EXPECT_EQ(ids(manager->getLastDisplayedContent()), displayed);
    EXPECT_EQ(ids(manager->getContentToFinalise()), toFinalise);
    orvane::NotificationManagerDataHolder reader;
    reader.registerPlaceJsonManager(json);
    EXPECT_EQ(ids(reader.getLastDisplayedContent()), displayed);
    EXPECT_EQ(ids(reader.getContentToFinalise()), toFinalise);
}

TEST_F(MultiNotificationManagerTest, SaveBeforeTheFirstLoadLeavesTheListFilesAlone) {
    ASSERT_EQ(treat({content("stored", "p1")}), 1);
    const auto received = listFile(orvane::NotificationManagerDataHolder::keyReceivedContents);
    manager.reset();
    manager = makeManager();
    manager->save(MultiNotificationManager::Contents{});
    manager->save();
    EXPECT_EQ(listFile(orvane::NotificationManagerDataHolder::keyReceivedContents), received);
}

TEST_F(MultiNotificationManagerTest, AppStateAndSettingsReachTheChainsAfterALoad) {
    manager->onAppInForeground();
    manager->onAppInBackground();
    EXPECT_EQ(journalOf("G.load").size(), 1u); // loaded once
    const std::vector<std::string> order(journal->begin(), journal->end());
    const auto at = [&](const std::string& what) {
        return std::find(order.begin(), order.end(), what) - order.begin();
    };
    EXPECT_LT(at("G.load"), at("G.foreground"));
    EXPECT_LT(at("G.foreground"), at("C.foreground"));
    EXPECT_LT(at("G.background"), at("C.background"));

    journal->clear();
    manager->updateParameters(std::make_shared<orvane::NotificationManagerParameters>(std::nullopt));
    manager->updateParameters(std::make_shared<orvane::NotificationManagerParameters>(
        orvane::NotificationManagerParameters::FilterParametersList{}));
    EXPECT_EQ(manager->getNotificationFilterChain().getActiveList().size(), 1u);
    manager->updateParameters(std::make_shared<orvane::NotificationManagerParameters>(
        orvane::NotificationManagerParameters::FilterParametersList{
            std::make_shared<orvane::NotificationFilterParameters>("unknown", orvane::ValueMap{})}));
    // The defaults stay; the unknown name activates nothing.
    EXPECT_EQ(manager->getNotificationFilterChain().getActiveList().size(), 1u);
    EXPECT_FALSE(contains(*journal, "C.parameters"));
}

// A failed write keeps the lists in memory and the previous file; a power
// cut keeps what the last synced save wrote.
TEST_F(MultiNotificationManagerTest, ListFilesSurviveFailedWritesAndAPowerCut) {
    manager->setAccumulateNotifs(true);
    ASSERT_EQ(treat({content("first", "p1")}), 1);
    world.files().failNth(platform::FileStep::write, 1);
    ASSERT_EQ(treat({content("first", "p1"), content("second", "p2")}), 1);
    EXPECT_EQ(manager->notificationDisplayedCount(), 2);

    world.files().cutPowerBefore(platform::FileStep::rename, 1);
    treat({content("third", "p3")});
    world.files().powerOn();

    manager.reset();
    manager = makeManager();
    manager->load();
    const auto received = ids(manager->getLastReceivedContent());
    // Whatever survived is a whole list written by one save.
    EXPECT_TRUE(received == (std::vector<std::string>{"first", "second"}) ||
                received == std::vector<std::string>{"first"})
        << ::testing::PrintToString(received);
    EXPECT_FALSE(contains(received, "third"));
}

} // namespace

} // namespace ORVANE_UNITY_ID

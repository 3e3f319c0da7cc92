/*
 * Exercises the process-wide notification dispatcher that stands between a platform notification
 * centre and its listeners: a list of weakly held centre delegates, one receiver for taps and one
 * display delegate for presented notifications. Each test builds a simulated World, registers
 * fresh recording doubles and drives deliveries, taps, dismissals and settings requests through
 * the world's centre or the mock centre. The doubles share one journal, so assertions check both
 * what each listener received and the order. Further tests count how often platform completions
 * run, and cover Weak box equality, reinstalled platforms, a platform without a centre and
 * registration from several threads.
 */
#include "OrvaneActions/notification/NotificationManager.hpp"
#include "OrvaneActions/utils/notification/MockNotificationCenter.hpp"
#include "OrvaneActions/utils/notification/NotificationDelegateDispatcher.hpp"
#include "OrvaneActions/utils/notification/NotificationDelegateHolder.hpp"
#include "OrvaneActions/utils/notification/Weak.hpp"
#include "platform/Platform.hpp"
#include "platform/sim/World.hpp"
#include "support/RunDetached.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

// The dispatcher is one static instance for the whole process: every test
// builds its own world, registers the listeners it needs with fresh objects,
// and measures the delegate list relative to what it found.
namespace {

using orvane::MockNotificationCenter;
using orvane::NotificationDelegateDispatcher;
using orvane::NotificationDelegateHolder;
using orvane::NotificationManager;
using orvane::Weak;
using platform::NotificationPresentationOptions;
using platform::sim::World;

using Journal = std::shared_ptr<std::vector<std::string>>;

// Every double in a test shares this one vector by pointer, so a single list records the call
// order across the receiver, the display delegate and the centre delegates.
Journal newJournal() {
    return std::make_shared<std::vector<std::string>>();
}

// A present value becomes its compact JSON dump, so {"json":"{}"} is written as {"json":"{}"}; an
// empty optional is written as "none".
std::string describe(const std::optional<nlohmann::json>& userInfo) {
    return userInfo ? userInfo->dump() : "none";
}

// A centre delegate that notes each callback it gets as "<name> <callback>
// <identifier>". It answers at once with `options`, or, when told to hold,
// keeps the completion for the test to call.
class RecordingDelegate final : public platform::NotificationCenterDelegate {
public:
    // With handles false, all three handles* queries answer false. This models a delegate that is
    // listed but declines every callback, and the tests expect it to get no journal entries.
    RecordingDelegate(std::string name, Journal journal, bool handles = true)
        : name_(std::move(name)), journal_(std::move(journal)), handles_(handles) {}

    // When true, willPresent and didReceive store their completion in the held fields instead of
    // calling it, so a test can answer late or answer twice.
    bool hold = false;
    // Passed to the presentation completion when the delegate answers at once; registerFor sets a
    // different value for the first delegate than for the others, so the winning answer can be
    // identified.
    NotificationPresentationOptions options;
    std::function<void(NotificationPresentationOptions)> heldPresentation;
    std::function<void()> heldResponse;

    bool handlesWillPresent() const override { return handles_; }
    void willPresent(const platform::Notification& notification,
                     std::function<void(NotificationPresentationOptions)> completion) override {
        // The entry is written before the completion runs, so the journal order is the order in
        // which the dispatcher called the delegates.
        journal_->push_back(name_ + " willPresent " + notification.request.identifier);
        if (hold) {
            heldPresentation = std::move(completion);
        } else {
            completion(options);
        }
    }
    bool handlesDidReceive() const override { return handles_; }
    void didReceive(const platform::NotificationResponse& response, std::function<void()> completion) override {
        journal_->push_back(name_ + " didReceive " + response.notification.request.identifier);
        if (hold) {
            heldResponse = std::move(completion);
        } else {
            completion();
        }
    }
    bool handlesOpenSettings() const override { return handles_; }
    // openSettings has no completion to hold; a missing notification is journaled as "none".
    void openSettings(const std::optional<platform::Notification>& notification) override {
        journal_->push_back(name_ + " openSettings " + (notification ? notification->request.identifier : "none"));
    }

private:
    std::string name_;
    Journal journal_;
    bool handles_;
};

// Tests use its "receiver ..." entry to check that a tap reaches it before any listed or earlier
// centre delegate.
class RecordingReceiver final : public orvane::PlaceNotificationReceiverProtocol {
public:
    explicit RecordingReceiver(Journal journal) : journal_(std::move(journal)) {}
    void didReceivePlaceNotification(const std::optional<nlohmann::json>& userInfo) override {
        journal_->push_back("receiver " + describe(userInfo));
    }

private:
    Journal journal_;
};

// Its "display ..." entry shows which presented notifications the dispatcher forwarded, and with
// which user info.
class RecordingDisplay final : public orvane::NotifyDisplayToNotificationManagerProtocol {
public:
    explicit RecordingDisplay(Journal journal) : journal_(std::move(journal)) {}
    void notifyDisplayToNotificationManager(const std::optional<nlohmann::json>& userInfo) override {
        journal_->push_back("display " + describe(userInfo));
    }

private:
    Journal journal_;
};

// userInfo defaults to JSON null. The tests expect a notification built with null to reach the
// receiver and the display delegate as "none".
platform::NotificationRequest request(const std::string& identifier, nlohmann::json userInfo = nullptr) {
    platform::NotificationRequest r;
    r.identifier = identifier;
    r.content.title = "title";
    r.content.userInfo = std::move(userInfo);
    return r;
}

// Delivers a notification while the application is in background (no
// presentation) and has the user tap it.
void deliverAndTap(World& world, const std::string& identifier, nlohmann::json userInfo = nullptr) {
    // In background the delivery is not presented, so the only callback comes from the tap.
    world.application().setApplicationState(platform::ApplicationState::background);
    world.notifications().deliverRemote(request(identifier, std::move(userInfo)));
    ASSERT_TRUE(world.notifications().tap(identifier));
    // Draining the world's queued work lets the tap's callbacks finish before the caller reads the
    // journal or the recorded responses.
    world.runUntilIdle();
}

// Delivers a notification while the application is active: it is presented.
void present(World& world, const std::string& identifier, nlohmann::json userInfo = nullptr) {
    // Active state makes the centre present the delivery, so the willPresent path runs instead of
    // didReceive.
    world.application().setApplicationState(platform::ApplicationState::active);
    world.notifications().deliverRemote(request(identifier, std::move(userInfo)));
    world.runUntilIdle();
}

// Makes the shared holder choose the mock centre for the life of the object.
class UseMockCenter {
public:
    // The destructor sets the flag back to true, so later tests in the same process use the real
    // centre again. Copying is deleted so that this reset happens only once.
    UseMockCenter() { NotificationDelegateHolder::shared()->setUseNotificationCenter(false); }
    ~UseMockCenter() { NotificationDelegateHolder::shared()->setUseNotificationCenter(true); }
    UseMockCenter(const UseMockCenter&) = delete;
    UseMockCenter& operator=(const UseMockCenter&) = delete;
};

// Live boxes are equal only when they hold the same object. A box whose object has died compares
// equal to an empty box, and its value() gives null.
TEST(WeakTest, BoxesAreEqualWhenTheyHoldTheSameLiveObjectOrAreBothEmpty) {
    auto a = std::make_shared<RecordingDelegate>("a", newJournal());
    auto b = std::make_shared<RecordingDelegate>("b", newJournal());
    Weak dead;
    {
        auto gone = std::make_shared<RecordingDelegate>("gone", newJournal());
        // gone is the only owner, so the box expires when the block ends.
        dead = Weak(gone);
    }

    EXPECT_TRUE(Weak(a) == Weak(a));
    EXPECT_FALSE(Weak(a) == Weak(b));
    EXPECT_FALSE(Weak(a) == Weak());
    EXPECT_FALSE(Weak(a) == dead);
    EXPECT_TRUE(Weak() == Weak());
    EXPECT_TRUE(dead == Weak());
    EXPECT_EQ(dead.value(), nullptr);
}

TEST(NotificationBridgeTest, EarlierDelegateKeepsItsCallbacksAfterTheReceiver) {
    World world;
    auto journal = newJournal();
    auto earlier = std::make_shared<RecordingDelegate>("earlier", journal);
    world.notifications().setDelegate(earlier);

    // Asking for the dispatcher after a delegate is already set on the centre installs the
    // dispatcher in its place. The journal below shows that the earlier delegate still gets every
    // callback, after the receiver.
    auto dispatcher = NotificationDelegateDispatcher::instance();
    EXPECT_EQ(world.notifications().delegate(), dispatcher);
    auto receiver = std::make_shared<RecordingReceiver>(journal);
    dispatcher->registerReceiverDelegate(receiver);
    auto display = std::make_shared<RecordingDisplay>(journal);
    dispatcher->registerDisplayDelegate(display);

    // A place notification, then one that is no place notification at all:
    // both reach the receiver first.
    deliverAndTap(world, "place", {{"json", "{}"}});
    deliverAndTap(world, "other");
    world.notifications().openSettings(std::nullopt);
    world.runUntilIdle();

    EXPECT_EQ(*journal,
              (std::vector<std::string>{"receiver {\"json\":\"{}\"}", "earlier didReceive place", "receiver none",
                                        "earlier didReceive other", "earlier openSettings none"}));
}

// Only a tap reaches the receiver (the parser that opens the link and reports
// the notification as received); a dismissal or a named action reaches the
// listed delegates alone, each completed once.
TEST(NotificationBridgeTest, OnlyTheDefaultActionReachesTheReceiver) {
    World world;
    auto journal = newJournal();
    auto earlier = std::make_shared<RecordingDelegate>("earlier", journal);
    world.notifications().setDelegate(earlier);
    auto dispatcher = NotificationDelegateDispatcher::instance();
    auto receiver = std::make_shared<RecordingReceiver>(journal);
    dispatcher->registerReceiverDelegate(receiver);
    world.application().setApplicationState(platform::ApplicationState::background);
    // Both are delivered in background, so neither is presented; afterwards one is tapped and the
    // other dismissed.
    for (const char* identifier : {"tapped", "dismissed"}) {
        world.notifications().deliverRemote(request(identifier, {{"json", identifier}}));
    }

    ASSERT_TRUE(world.notifications().tap("tapped"));
    ASSERT_TRUE(world.notifications().dismiss("dismissed"));
    world.runUntilIdle();
    bool completed = false;
    // This response is built by hand with the named action "reply" and handed straight to the
    // dispatcher. Because it never goes through the centre, the centre records only two responses.
    platform::NotificationResponse named{{request("named", {{"json", "named"}}), 0}, "reply"};
    dispatcher->didReceive(named, [&] { completed = true; });

    EXPECT_EQ(*journal, (std::vector<std::string>{"receiver {\"json\":\"tapped\"}", "earlier didReceive tapped",
                                                  "earlier didReceive dismissed", "earlier didReceive named"}));
    // No runUntilIdle follows the direct call, so the completion must already have run when
    // didReceive returned.
    EXPECT_TRUE(completed);
    const auto responses = world.notifications().responses();
    ASSERT_EQ(responses.size(), 2U);
    // responses[1] is the dismissal, which reached the earlier delegate alone; its platform
    // completion must run exactly once.
    EXPECT_EQ(responses[1].actionIdentifier, platform::NotificationResponse::dismissActionIdentifier);
    EXPECT_EQ(responses[1].completions, 1U);
}

TEST(NotificationBridgeTest, DelegateListKeepsOneBoxPerDelegateAndSkipsDeadOnes) {
    World world;
    auto dispatcher = NotificationDelegateDispatcher::instance();
    // The dispatcher survives across tests and keeps their boxes, so sizes are measured relative
    // to this count.
    const auto before = dispatcher->delegateWeakList().size();
    auto journal = newJournal();
    auto a = std::make_shared<RecordingDelegate>("a", journal);
    auto b = std::make_shared<RecordingDelegate>("b", journal);
    auto ignoring = std::make_shared<RecordingDelegate>("ignoring", journal, false);

    dispatcher->registerDelegate(a);
    dispatcher->registerDelegate(b);
    dispatcher->registerDelegate(a);
    dispatcher->registerDelegate(nullptr);
    dispatcher->registerDelegate(ignoring);
    // The repeated a and the null registration add nothing, so the list grows by three: a, b and
    // ignoring.
    ASSERT_EQ(dispatcher->delegateWeakList().size(), before + 3);
    {
        const auto listed = dispatcher->delegates();
        // New boxes are appended in registration order at the end of the list.
        EXPECT_EQ(std::vector(listed.end() - 3, listed.end()),
                  (std::vector<std::shared_ptr<platform::NotificationCenterDelegate>>{a, b, ignoring}));
    }

    // b loses its only owner, so its box now yields null and it gets no callbacks. ignoring is
    // listed but declines, which leaves only a in the journal.
    b.reset();
    deliverAndTap(world, "n");
    world.notifications().openSettings(std::nullopt);
    world.runUntilIdle();

    EXPECT_EQ(*journal, (std::vector<std::string>{"a didReceive n", "a openSettings none"}));
    const auto listed = dispatcher->delegates();
    ASSERT_EQ(listed.size(), before + 3); // the list only grows
    // before + 1 is b's slot; the dead box stays in place and reads as null.
    EXPECT_EQ(listed[before + 1], nullptr);
}

TEST(NotificationBridgeTest, PresentationReachesTheDisplayDelegateUnlessTheKitScheduledIt) {
    World world;
    auto dispatcher = NotificationDelegateDispatcher::instance();
    auto journal = newJournal();
    auto display = std::make_shared<RecordingDisplay>(journal);
    dispatcher->registerDisplayDelegate(display);
    // The flag under this key decides whether a presented notification counts as scheduled by the
    // kit.
    const std::string key = NotificationManager::KEY_NOTIFICATION_MANAGER_SOURCE;

    struct Case {
        const char* name;
        nlohmann::json userInfo;
        bool reported;
    };
    // Only a Boolean true under the key suppresses the report. A false value, a missing key, the
    // string "true" or null user info all reach the display delegate, which journals the full user
    // info, or "none" when it is null.
    const std::vector<Case> cases{
        {"flag true", {{key, true}, {"json", "x"}}, false},
        {"flag false", {{key, false}, {"json", "x"}}, true},
        {"no flag", {{"json", "x"}}, true},
        {"flag not a Boolean", {{key, "true"}}, true},
        {"no user info", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        journal->clear();
        // The case name is also the identifier, so every loop delivers a distinct notification in
        // the same world.
        present(world, c.name, c.userInfo);
        if (c.reported) {
            EXPECT_EQ(*journal, (std::vector<std::string>{
                                    "display " + (c.userInfo.is_null() ? std::string("none") : c.userInfo.dump())}));
        } else {
            EXPECT_TRUE(journal->empty());
        }
    }

    // Cleared: nobody is told.
    dispatcher->registerDisplayDelegate(nullptr);
    journal->clear();
    present(world, "cleared", {{"json", "x"}});
    EXPECT_TRUE(journal->empty());
}

// How many listed delegates handle the callback and how they answer.
struct CompletionCase {
    const char* name;
    std::vector<bool> handles; // one listed delegate each
    bool firstHolds;           // the first delegate answers only after the others
    // The options the platform completion is expected to receive for this case.
    NotificationPresentationOptions expected;
};

// With no live delegate, or only one that declines, the dispatcher must complete with default
// options itself. When delegates answer at once, the first delegate's options win. When the first
// delegate holds, the second answers first and its options are the ones used.
const std::vector<CompletionCase> kCompletionCases{
    {"none listed", {}, false, {}},
    {"one that does not handle it", {false}, false, {}},
    {"one", {true}, false, {true, false, false}},
    {"two", {true, true}, false, {true, false, false}},
    {"two, the first answering last", {true, true}, true, {false, true, false}},
};

// Registers fresh delegates per the case; the first answers with a badge, the
// others with a sound.
std::vector<std::shared_ptr<RecordingDelegate>> registerFor(const CompletionCase& c, const Journal& journal) {
    auto dispatcher = NotificationDelegateDispatcher::instance();
    std::vector<std::shared_ptr<RecordingDelegate>> delegates;
    for (std::size_t i = 0; i < c.handles.size(); ++i) {
        auto d = std::make_shared<RecordingDelegate>("d" + std::to_string(i), journal, c.handles[i]);
        d->options = i == 0 ? NotificationPresentationOptions{true, false, false}
                            : NotificationPresentationOptions{false, true, false};
        // Only the first delegate can hold, and only in the case that asks for it; the rest answer
        // inside the callback.
        d->hold = i == 0 && c.firstHolds;
        dispatcher->registerDelegate(d);
        delegates.push_back(d);
    }
    return delegates;
}

TEST(NotificationBridgeTest, TapCompletionRunsExactlyOnce) {
    for (const auto& c : kCompletionCases) {
        SCOPED_TRACE(c.name);
        World world;
        auto journal = newJournal();
        // The returned vector owns the delegates. Without it the dispatcher's weak boxes would
        // expire before the tap.
        auto delegates = registerFor(c, journal);

        deliverAndTap(world, "n");
        if (c.firstHolds) {
            // The held completion is called twice after the other delegates have answered. The
            // platform's completion must still have run only once.
            delegates.front()->heldResponse();
            delegates.front()->heldResponse(); // a second answer of the same delegate
        }

        const auto responses = world.notifications().responses();
        ASSERT_EQ(responses.size(), 1U);
        EXPECT_EQ(responses[0].completions, 1U);
    }
}

TEST(NotificationBridgeTest, PresentationCompletionRunsExactlyOnceWithTheFirstAnswer) {
    for (const auto& c : kCompletionCases) {
        SCOPED_TRACE(c.name);
        World world;
        auto journal = newJournal();
        auto delegates = registerFor(c, journal);

        present(world, "n");
        // This late answer of all-true options comes after the second delegate has already
        // answered, so the expected options stay the second delegate's.
        if (c.firstHolds) delegates.front()->heldPresentation({true, true, true});

        const auto presentations = world.notifications().presentations();
        ASSERT_EQ(presentations.size(), 1U);
        EXPECT_EQ(presentations[0].completions, 1U);
        EXPECT_EQ(presentations[0].options.badge, c.expected.badge);
        EXPECT_EQ(presentations[0].options.sound, c.expected.sound);
        EXPECT_EQ(presentations[0].options.alert, c.expected.alert);
    }
}

TEST(NotificationBridgeTest, MockRoadInstallsOnlyOnTheMockCentre) {
    World world;
    // Lives until the end of the test, so the holder points at the mock centre throughout.
    UseMockCenter useMock;
    auto mock = MockNotificationCenter::shared();
    auto journal = newJournal();
    auto earlier = std::make_shared<RecordingDelegate>("earlier", journal);
    // Registering on the mock installs the dispatcher as the mock's delegate and the holder's
    // delegate, and lists earlier among its delegates. The world's real centre is left with no
    // delegate.
    mock->registerDelegate(earlier);

    auto dispatcher = NotificationDelegateDispatcher::instance();
    EXPECT_EQ(mock->getDelegate(), dispatcher);
    EXPECT_EQ(NotificationDelegateHolder::shared()->delegate(), dispatcher);
    EXPECT_EQ(world.notifications().delegate(), nullptr);
    const auto listed = dispatcher->delegates();
    EXPECT_NE(std::find(listed.begin(), listed.end(), earlier), listed.end());

    auto display = std::make_shared<RecordingDisplay>(journal);
    dispatcher->registerDisplayDelegate(display);
    // The mock forwards display reports to the dispatcher's display delegate, including an empty
    // optional, which is journaled as "none".
    mock->notifyDisplayToNotificationManager(nlohmann::json{{"json", "x"}});
    mock->notifyDisplayToNotificationManager(std::nullopt);
    EXPECT_EQ(*journal, (std::vector<std::string>{"display {\"json\":\"x\"}", "display none"}));

    // A mock whose delegate is no dispatcher tells nobody.
    journal->clear();
    // Once a plain delegate replaces the dispatcher on the mock, forwarding reaches no display
    // delegate.
    mock->setDelegate(earlier);
    mock->notifyDisplayToNotificationManager(nlohmann::json::object());
    EXPECT_TRUE(journal->empty());
}

TEST(NotificationBridgeTest, MockCentreTracesEachRequestAndAnswersAtOnce) {
    // Entries are captured only while this object lives. Six calls follow but five lines are
    // expected, because getDeliveredNotifications logs nothing.
    testsupport::ScopedLogCapture capture;
    auto mock = MockNotificationCenter::shared();
    int addAnswers = 0;
    bool addError = true;
    // Both starting values are the opposite of what the callbacks write, so the checks below prove
    // that each callback ran.
    std::size_t deliveredCount = 99;

    mock->add(request("n"), [&](std::optional<platform::NotificationError> error) {
        ++addAnswers;
        addError = error.has_value();
    });
    // A null completion is accepted; the second add still logs its own line.
    mock->add(request("m"), nullptr);
    mock->removeDeliveredNotifications({"n"});
    mock->removePendingNotificationRequests({"n"});
    mock->openSettings(std::nullopt);
    mock->getDeliveredNotifications([&](std::vector<platform::Notification> list) { deliveredCount = list.size(); });

    EXPECT_EQ(addAnswers, 1);
    EXPECT_FALSE(addError);
    EXPECT_EQ(deliveredCount, 0U);
    struct Line {
        const char* message;
        const char* function;
    };
    // Messages, function names and the file path are compared verbatim, and every line must be at
    // debug level.
    const std::vector<Line> expected{
        {"Add notification...", "add(_:withCompletionHandler:)"},
        {"Add notification...", "add(_:withCompletionHandler:)"},
        {"Remove notification...", "removeDeliveredNotifications(withIdentifiers:)"},
        {"remove pending notification...", "removePendingNotificationRequests(withIdentifiers:)"},
        {" MOCK userNotificationCenter(_ center: UNUserNotificationCenter, openSettingsFor notification: "
         "UNNotification?)",
         "userNotificationCenter(_:openSettingsFor:)"},
    };
    const auto entries = capture->entries();
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].message);
        EXPECT_EQ(entries[i].level, orvane::LogLevel::debug);
        EXPECT_EQ(entries[i].message(), expected[i].message);
        EXPECT_EQ(entries[i].file, "actions/OrvaneActions/utils/notification/MockNotificationCenter");
        EXPECT_EQ(entries[i].function, expected[i].function);
    }
}

TEST(NotificationBridgeTest, ReinstalledPlatformGetsTheDispatcherWithItsListeners) {
    auto journal = newJournal();
    auto listed = std::make_shared<RecordingDelegate>("listed", journal);
    auto receiver = std::make_shared<RecordingReceiver>(journal);
    auto first = std::make_unique<World>();
    // The dispatcher is obtained and loaded while the first world exists, then that world is
    // destroyed.
    auto dispatcher = NotificationDelegateDispatcher::instance();
    dispatcher->registerDelegate(listed);
    dispatcher->registerReceiverDelegate(receiver);
    first.reset();

    World second;
    auto earlier = std::make_shared<RecordingDelegate>("earlier", journal);
    second.notifications().setDelegate(earlier);
    // The second world's centre receives the same dispatcher instance, with the earlier listed
    // delegate and the receiver still registered.
    EXPECT_EQ(NotificationDelegateDispatcher::instance(), dispatcher);
    EXPECT_EQ(second.notifications().delegate(), dispatcher);

    deliverAndTap(second, "n");
    // Order on a tap: the receiver first, then the listed delegates, then the delegate that was
    // set on the centre before the dispatcher.
    EXPECT_EQ(*journal, (std::vector<std::string>{"receiver none", "listed didReceive n", "earlier didReceive n"}));

    // A registration alone is enough to follow the next platform.
    World third;
    // Only registerDelegate is called here, not instance(), and that is enough to install the
    // dispatcher on the third world's centre.
    dispatcher->registerDelegate(std::make_shared<RecordingDelegate>("unused", journal));
    EXPECT_EQ(third.notifications().delegate(), dispatcher);
}

TEST(NotificationBridgeTest, PlatformWithoutCentreIsReportedOnceAndTheMockRoadStillWorks) {
    World world;
    // Copies the world's services without a notification centre and installs the copy as the
    // platform.
    auto services = std::make_shared<platform::Services>(*world.services());
    services->notifications = nullptr;
    platform::install(services);
    // The capture starts after the install, so the single expected warning comes from the
    // instance() and registration calls below, even though instance() is called again.
    testsupport::ScopedLogCapture capture;

    auto dispatcher = NotificationDelegateDispatcher::instance();
    auto journal = newJournal();
    auto display = std::make_shared<RecordingDisplay>(journal);
    dispatcher->registerDisplayDelegate(display);
    dispatcher->registerDelegate(std::make_shared<RecordingDelegate>("d", journal));
    NotificationDelegateDispatcher::instance();

    const auto warnings = capture->matching("offers no notification centre");
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0].level, orvane::LogLevel::warning);
    // Neither the real centre nor the holder gets the dispatcher while the platform has no centre.
    EXPECT_EQ(world.notifications().delegate(), nullptr);
    EXPECT_EQ(NotificationDelegateHolder::shared()->delegate(), nullptr);

    UseMockCenter useMock;
    // After switching to the mock, instance() installs the dispatcher there, and no second warning
    // is logged.
    NotificationDelegateDispatcher::instance();
    EXPECT_EQ(MockNotificationCenter::shared()->getDelegate(), dispatcher);
    MockNotificationCenter::shared()->notifyDisplayToNotificationManager(nlohmann::json{{"k", 1}});
    EXPECT_EQ(*journal, (std::vector<std::string>{"display {\"k\":1}"}));
    EXPECT_EQ(capture->matching("offers no notification centre").size(), 1U);
}

TEST(NotificationBridgeTest, RegistrationsFromSeveralThreadsKeepOneBoxEach) {
    World world;
    auto dispatcher = NotificationDelegateDispatcher::instance();
    const auto before = dispatcher->delegateWeakList().size();
    auto common = std::make_shared<RecordingDelegate>("common", newJournal());
    // Four threads with 25 registrations each give 100 own delegates; common is registered 100
    // times but must appear only once, so the list grows by 101.
    constexpr int kThreads = 4;
    constexpr int kPerThread = 25;
    std::vector<std::shared_ptr<RecordingDelegate>> own;
    for (int i = 0; i < kThreads * kPerThread; ++i) {
        own.push_back(std::make_shared<RecordingDelegate>("own", newJournal()));
    }

    std::vector<std::future<void>> done;
    for (int t = 0; t < kThreads; ++t) {
        // The captures are copies: each thread holds its own copy of the vector of shared
        // pointers, which keeps every delegate alive while it registers.
        done.push_back(testsupport::runDetached([dispatcher, common, own, t] {
            for (int i = 0; i < kPerThread; ++i) {
                dispatcher->registerDelegate(common);
                dispatcher->registerDelegate(own[static_cast<std::size_t>(t * kPerThread + i)]);
            }
        }));
    }
    // The 30-second bound turns a deadlock into a failure instead of a hang, and ASSERT stops
    // before the list is read if any thread did not finish.
    for (auto& d : done) ASSERT_EQ(d.wait_for(std::chrono::seconds(30)), std::future_status::ready);

    const auto listed = dispatcher->delegates();
    EXPECT_EQ(listed.size(), before + 1 + kThreads * kPerThread);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), common), 1);
    for (const auto& d : own) EXPECT_EQ(std::count(listed.begin(), listed.end(), d), 1);
}

} // namespace

} // namespace ORVANE_UNITY_ID

/*
 * Tests the foreground and background mergers, which sit on one shared PlaceProximityMerger
 * between detection managers and consumers. Each merger registers on the resolver as a delegate
 * when created and forwards reports to the shared merger. On a final answer it dispatches contents
 * to its own consumers, but only while the app is in that merger's state. The background merger
 * also holds a platform background task named taskName from a report until the first final answer,
 * the task's expiry or its own destruction. Its application is an InterruptedApplication, so tests
 * can inject a report or an expiry inside beginBackgroundTask.
 */
#include "DetectionTestSupport.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneDetection/PlaceProximityBackgroundMerger.hpp"
#include "OrvaneDetection/PlaceProximityForegroundMerger.hpp"
#include "OrvaneDetection/PlaceProximityMerger.hpp"
#include "platform/sim/World.hpp"
#include "OrvaneProvider/PlaceContentResolverWithDelegate.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace ORVANE_UNITY_ID {

namespace {

using namespace detectiontest;
using orvane::AnyDetectionManager;
using orvane::AnyInProximityInBackgroundDelegate;
using orvane::AnyInProximityInForegroundDelegate;
using orvane::PlaceProximityBackgroundMerger;
using orvane::PlaceProximityForegroundMerger;
using orvane::PlaceProximityMerger;
using orvane::ProviderStatus;
using Strings = std::vector<std::string>;
using StringLists = std::vector<Strings>;

// The tests count open tasks on the simulated application by this name.
constexpr const char* taskName = "orvane.mergePlace.bgTask";

// The simulated application, with hooks that run inside beginBackgroundTask:
// before the platform begins the task (a report arriving on another thread at
// that moment), and after it has begun it but before the identifier is
// answered (the platform expiring a task granted no time at all).
class InterruptedApplication : public platform::Application {
public:
    // Forwards every call to the simulated application, so task counts read through app() include
    // the tasks the background merger begins here.
    explicit InterruptedApplication(std::shared_ptr<platform::Application> app) : app_(std::move(app)) {}
    platform::ApplicationState applicationState() const override { return app_->applicationState(); }
    platform::BackgroundTaskIdentifier beginBackgroundTask(const std::string& name,
                                                           std::function<void()> handler) override {
        // std::exchange empties the hook before it runs. A report made inside the hook begins
        // another task through this same method, finds the hook empty and does not recurse.
        if (auto hook = std::exchange(duringBegin, nullptr)) hook();
        const auto identifier = app_->beginBackgroundTask(name, std::move(handler));
        // The hook gets the identifier the platform has just granted, before the merger receives
        // it.
        if (auto hook = std::exchange(beforeAnswer, nullptr)) hook(identifier);
        return identifier;
    }
    void endBackgroundTask(platform::BackgroundTaskIdentifier identifier) override {
        app_->endBackgroundTask(identifier);
    }
    std::optional<std::string> bundleIdentifier() const override { return app_->bundleIdentifier(); }
    bool canOpenURL(const std::string& url) const override { return app_->canOpenURL(url); }
    void openURL(const std::string& url, std::function<void(bool)> completion) override {
        app_->openURL(url, std::move(completion));
    }
    std::function<void()> duringBegin;
    std::function<void(platform::BackgroundTaskIdentifier)> beforeAnswer;

private:
    std::shared_ptr<platform::Application> app_;
};

class ProximityMergersTest : public ::testing::Test {
protected:
    // Both mergers, background first, in the order the facade relays app state.
    void toForeground() {
        background->onAppInForeground();
        foreground->onAppInForeground();
    }
    void toBackground() {
        background->onAppInBackground();
        foreground->onAppInBackground();
    }
    // Each report comes from the one weakly wrapped fake manager, so the shared merger always
    // replaces that manager's previous report.
    void reportInForeground(const std::vector<PlacePtr>& places) {
        foreground->placesInProximityInForeground(detectionManager, places);
    }
    void reportInBackground(const std::vector<PlacePtr>& places) {
        background->placesInProximityInBackground(detectionManager, places);
    }
    platform::sim::SimApplication& app() { return world.application(); }

    platform::sim::World world;
    std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>();
    std::shared_ptr<orvane::PlaceContentResolverWithDelegate> resolver =
        orvane::PlaceContentResolverWithDelegate::create(provider);
    // The background merger is given this wrapper; the foreground merger takes no application.
    std::shared_ptr<InterruptedApplication> application =
        std::make_shared<InterruptedApplication>(world.services()->application);
    std::shared_ptr<PlaceProximityMerger> merger = std::make_shared<PlaceProximityMerger>(resolver);
    // Creating each merger registers it on the resolver, foreground first, as the first test
    // checks.
    std::shared_ptr<PlaceProximityForegroundMerger> foreground = PlaceProximityForegroundMerger::create(merger);
    std::shared_ptr<PlaceProximityBackgroundMerger> background =
        PlaceProximityBackgroundMerger::create(merger, application);
    std::shared_ptr<FakeDetectionManager> manager = std::make_shared<FakeDetectionManager>("manager");
    // Held weakly, so the mergers' entries for the manager do not keep it alive.
    AnyDetectionManager detectionManager{manager, AnyDetectionManager::Hold::weak};
    std::shared_ptr<Recorder> first = std::make_shared<Recorder>("first");
    std::shared_ptr<Recorder> second = std::make_shared<Recorder>("second");
    PlacePtr a = location("A", 1.0);
    PlacePtr b = location("B", 2.0);
};

TEST_F(ProximityMergersTest, BothMergersRegisterOnTheResolverForegroundFirst) {
    const auto delegates = resolver->getResolverDelegates();
    ASSERT_EQ(delegates.size(), 2u);
    EXPECT_EQ(delegates[0], foreground->resolverDelegate());
    EXPECT_EQ(delegates[1], background->resolverDelegate());
    EXPECT_EQ(delegates[0], orvane::AnyResolverDelegate(foreground)); // same identity as a strong wrapper
}

TEST_F(ProximityMergersTest, ForegroundSuccessReachesEveryForegroundConsumerOnly) {
    toForeground();
    foreground->registerInProximityInForeground(AnyInProximityInForegroundDelegate(first));
    foreground->registerInProximityInForeground(AnyInProximityInForegroundDelegate(second));
    background->registerInProximityInBackground(AnyInProximityInBackgroundDelegate(first));
    testsupport::ScopedLogCapture capture;

    reportInForeground({a, b});
    // One fetch for A and B. The answer given next is final, so the merger logs its handling and
    // dispatches.
    ASSERT_EQ(provider->fetches.size(), 1u);
    EXPECT_FALSE(capture->contains("PlaceProximityForegroundMerger onResolve")); // in progress: not an answer
    provider->answer(0, {{"A", "cA"}, {"B", "cB"}});

    EXPECT_EQ(first->foreground, (StringLists{{}, {"cA", "cB"}})); // [] when it registered
    EXPECT_EQ(second->foreground, (StringLists{{}, {"cA", "cB"}}));
    // The last contents are kept for replay to consumers that register later in foreground.
    EXPECT_EQ(uniqIds(foreground->getLastContents()), (Strings{"cA", "cB"}));
    // The same recorder is also a background consumer, but a foreground answer reaches it only as
    // a foreground consumer.
    EXPECT_TRUE(first->background.empty());
    EXPECT_TRUE(capture->contains("fg merger - Status: success"));
    EXPECT_TRUE(capture->contains("fgMerger - merge content(s): [cA, cB]"));
    // The function field names the foreground report method where the merge began.
    EXPECT_EQ(capture->matching("fgMerger - merge place(s): ")[0].function,
              "placesInProximityInForeground(detectionManager:places:)");
}

TEST_F(ProximityMergersTest, ForegroundErrorDispatchesNothingAndKeepsTheLastContents) {
    toForeground();
    foreground->registerInProximityInForeground(AnyInProximityInForegroundDelegate(first));
    reportInForeground({a});
    provider->answer(0, {{"A", "cA"}});
    testsupport::ScopedLogCapture capture;

    reportInForeground({a, b}); // B is new: asked for
    // A failed answer is logged as received, but no status line or dispatch follows.
    provider->fail(1, ProviderStatus::backendError);

    EXPECT_EQ(first->foreground, (StringLists{{}, {"cA"}}));
    // The error leaves the previous contents in place.
    EXPECT_EQ(uniqIds(foreground->getLastContents()), Strings{"cA"});
    EXPECT_TRUE(capture->contains("PlaceProximityForegroundMerger onResolve"));
    EXPECT_FALSE(capture->contains("fg merger - Status: "));
}

TEST_F(ProximityMergersTest, LastContentsGoToConsumersRegisteredInForegroundAndAreForgottenInBackground) {
    // Registered before any state change: no replay, so this recorder's first list is the answer.
    foreground->registerInProximityInForeground(AnyInProximityInForegroundDelegate(first)); // no state yet
    toForeground();
    reportInForeground({a});
    provider->answer(0, {{"A", "cA"}});
    // Registering in foreground replays the last contents at once.
    foreground->registerInProximityInForeground(AnyInProximityInForegroundDelegate(second));
    EXPECT_EQ(first->foreground, (StringLists{{"cA"}}));
    EXPECT_EQ(second->foreground, (StringLists{{"cA"}}));

    toBackground();
    // Going to background clears the last contents.
    EXPECT_TRUE(foreground->getLastContents().empty());
    auto late = std::make_shared<Recorder>("late");
    // Registered in background, it gets no replay.
    foreground->registerInProximityInForeground(AnyInProximityInForegroundDelegate(late));
    EXPECT_TRUE(late->foreground.empty());

    toForeground(); // nothing replayed until the next success
    EXPECT_EQ(first->foreground.size(), 1u);
    auto another = std::make_shared<Recorder>("another");
    foreground->registerInProximityInForeground(AnyInProximityInForegroundDelegate(another));
    // In foreground again, the replay gives the cleared contents as one empty list.
    EXPECT_EQ(another->foreground, (StringLists{{}}));
}

TEST_F(ProximityMergersTest, ConsumersRegisteredTwiceAreCalledTwiceAndUnregisteredOnceAtATime) {
    toBackground();
    background->registerInProximityInBackground(AnyInProximityInBackgroundDelegate(first));
    background->registerInProximityInBackground(AnyInProximityInBackgroundDelegate(first));
    background->registerInProximityInBackground(AnyInProximityInBackgroundDelegate(second));
    background->dispatch({content("A", "cA")});
    // Removes one of the recorder's two entries.
    background->unregisterInProximityInBackground(AnyInProximityInBackgroundDelegate(first));
    background->dispatch({content("A", "cA")});
    // First: two entries on the first dispatch plus one on the second makes 3. Second: one on each
    // makes 2.
    EXPECT_EQ(first->background.size(), 3u);
    EXPECT_EQ(second->background.size(), 2u);

    toForeground();
    foreground->registerInProximityInForeground(AnyInProximityInForegroundDelegate(first));
    foreground->registerInProximityInForeground(AnyInProximityInForegroundDelegate(first));
    foreground->dispatch({content("A", "cA")});
    foreground->unregisterInProximityInForeground(AnyInProximityInForegroundDelegate(first));
    foreground->unregisterInProximityInForeground(AnyInProximityInForegroundDelegate(second)); // not registered
    foreground->dispatch({content("A", "cA")});
    EXPECT_EQ(first->foreground.size(), 2u + 2u + 1u); // two at registration, two, then one
}

TEST_F(ProximityMergersTest, BackgroundTaskSpansFromTheReportToTheFirstFinalAnswer) {
    toBackground();
    background->registerInProximityInBackground(AnyInProximityInBackgroundDelegate(first));
    testsupport::ScopedLogCapture capture;

    reportInBackground({a});
    reportInBackground({a, b}); // a second report before any answer: still one task
    EXPECT_EQ(app().backgroundTasksBegun(), 1u);
    EXPECT_EQ(app().openBackgroundTaskCount(taskName), 1u);
    // Each report asked the provider: fetch 0 for A, fetch 1 for B.
    ASSERT_EQ(provider->fetches.size(), 2u);

    provider->answer(0, {{"A", "cA"}}); // B still being fetched: in progress keeps the task
    EXPECT_TRUE(capture->contains("PlaceProximityBackgroundMerger - Status: inProgress"));
    EXPECT_EQ(app().openBackgroundTaskCount(taskName), 1u);
    EXPECT_TRUE(first->background.empty());

    provider->answer(1, {{"B", "cB"}});
    // The final answer dispatches A and B in one call.
    EXPECT_EQ(first->background, (StringLists{{"cA", "cB"}}));
    EXPECT_EQ(app().openBackgroundTaskCount(taskName), 0u);
    // Ending the task also empties the merger's slot.
    EXPECT_EQ(background->getBgTaskIdentifier(), platform::invalidBackgroundTask);
    EXPECT_TRUE(capture->contains("bgMerger - dispatch 2 content(s) to 1 proximityInBackground(s)"));
    EXPECT_TRUE(capture->contains("bgMerger - content: [cA, cB]"));
    // The number in the log is the task identifier; the log shows 0 when the merger holds none.
    EXPECT_TRUE(capture->contains("start new mergerPlace bgTask 1"));
    EXPECT_TRUE(capture->contains("end mergerPlace bgTask 1"));

    // An error ends the next task without a dispatch.
    reportInBackground({location("C")});
    EXPECT_EQ(app().openBackgroundTaskCount(taskName), 1u);
    provider->fail(2, ProviderStatus::networkError);
    EXPECT_EQ(first->background.size(), 1u);
    // Two tasks begun and both ended, with no end for an identifier the application does not hold.
    EXPECT_EQ(app().backgroundTasksBegun(), 2u);
    EXPECT_EQ(app().backgroundTasksEnded(), 2u);
    EXPECT_EQ(app().strayBackgroundTaskEnds(), 0u);
}

TEST_F(ProximityMergersTest, AnswerInForegroundLeavesTheTaskToItsExpiryHandler) {
    toForeground();
    background->registerInProximityInBackground(AnyInProximityInBackgroundDelegate(first));
    reportInBackground({a}); // begins the task in foreground too
    provider->answer(0, {{"A", "cA"}});
    // A final answer in foreground neither dispatches to background consumers nor ends the task.
    EXPECT_TRUE(first->background.empty());
    const auto held = background->getBgTaskIdentifier();
    ASSERT_NE(held, platform::invalidBackgroundTask);
    EXPECT_EQ(app().openBackgroundTaskCount(taskName), 1u);

    testsupport::ScopedLogCapture capture;
    // Expiring the task runs the merger's handler, which ends the task and empties the slot.
    EXPECT_TRUE(app().expireBackgroundTask(held));
    EXPECT_EQ(app().openBackgroundTaskCount(taskName), 0u);
    EXPECT_EQ(background->getBgTaskIdentifier(), platform::invalidBackgroundTask);
    const auto expiry = capture->matching("PlaceProximityBackgroundMerger - mergerPlace task has expery");
    ASSERT_EQ(expiry.size(), 1u);
    // The expiry is logged from the method where the task began.
    EXPECT_EQ(expiry[0].function, "placesInProximityInBackground(detectionManager:places:)");

    // A final answer in background after the expiry ends nothing more.
    toBackground();
    // The slot is already empty: the log shows identifier 0 and no further task is ended.
    background->onResolve(info(ProviderStatus::success));
    EXPECT_TRUE(capture->contains("end mergerPlace bgTask 0"));
    EXPECT_EQ(app().backgroundTasksEnded(), 1u);
    EXPECT_EQ(app().strayBackgroundTaskEnds(), 0u);
}

TEST_F(ProximityMergersTest, ARefusedTaskIsAskedForAgainOnTheNextReport) {
    // The simulated application refuses the task and answers the invalid identifier.
    app().setGrantsBackgroundTime(false);
    testsupport::ScopedLogCapture capture;
    reportInBackground({a});
    EXPECT_EQ(background->getBgTaskIdentifier(), platform::invalidBackgroundTask);
    EXPECT_TRUE(capture->contains("start new mergerPlace bgTask 0"));
    app().setGrantsBackgroundTime(true);
    reportInBackground({a});
    EXPECT_NE(background->getBgTaskIdentifier(), platform::invalidBackgroundTask);
    // Only the granted request counts as begun.
    EXPECT_EQ(app().backgroundTasksBegun(), 1u);
}

// A background task must never outlive its expiry: a report that arrives
// while another is beginning the task must not replace the task (the replaced
// one would stay open), and each expiry handler ends its own task.
TEST_F(ProximityMergersTest, ABackgroundTaskNeverOutlivesItsExpiry) {
    toBackground();
    // Inside the first begin, a second report begins its own task, and that task fills the slot
    // first.
    application->duringBegin = [&] { reportInBackground({b}); };
    reportInBackground({a});

    // When the outer begin returns, the slot is taken, so the merger ends the task it just got.
    EXPECT_EQ(app().backgroundTasksBegun(), 2u);
    EXPECT_EQ(app().openBackgroundTaskCount(taskName), 1u); // the late one was ended at once
    const auto held = background->getBgTaskIdentifier();
    // The task from the interrupting report is the only one left open.
    EXPECT_EQ(app().openBackgroundTasks(), std::vector<platform::BackgroundTaskIdentifier>{held});

    EXPECT_EQ(app().expireAllBackgroundTasks(), 1u);
    EXPECT_EQ(app().openBackgroundTaskCount(taskName), 0u);
    // Two ends: the late task, ended at once, and the held one, ended by its expiry handler.
    EXPECT_EQ(app().backgroundTasksEnded(), 2u);
    EXPECT_EQ(app().strayBackgroundTaskEnds(), 0u);

    // The slot is free again: the next report begins a new task, which a
    // final answer ends.
    reportInBackground({a});
    EXPECT_EQ(app().openBackgroundTaskCount(taskName), 1u);
    ASSERT_EQ(provider->fetches.size(), 2u); // B by the interrupting report, then A
    // Fetch 1 holds A, and its final answer ends the new task.
    provider->answer(1, {{"A", "cA"}});
    EXPECT_EQ(app().openBackgroundTaskCount(taskName), 0u);
    EXPECT_EQ(app().strayBackgroundTaskEnds(), 0u);
}

// The platform may expire a task before beginBackgroundTask has answered its
// identifier: the handler must still end that task, once, and free the slot.
TEST_F(ProximityMergersTest, ATaskExpiredBeforeItsIdentifierIsKnownIsEndedAllTheSame) {
    toBackground();
    // Expires the task inside beginBackgroundTask, before the merger knows its identifier.
    application->beforeAnswer = [&](platform::BackgroundTaskIdentifier identifier) {
        EXPECT_TRUE(app().expireBackgroundTask(identifier));
    };
    reportInBackground({a});

    EXPECT_EQ(app().backgroundTasksBegun(), 1u);
    // The handler ended the task although the merger had not stored its identifier yet.
    EXPECT_EQ(app().openBackgroundTaskCount(taskName), 0u);
    EXPECT_EQ(background->getBgTaskIdentifier(), platform::invalidBackgroundTask);
    EXPECT_EQ(app().strayBackgroundTaskEnds(), 0u);

    reportInBackground({a, b}); // the next report begins a new task
    EXPECT_EQ(app().openBackgroundTaskCount(taskName), 1u);
    // Only the expired task has ended; the new one is open.
    EXPECT_EQ(app().backgroundTasksEnded(), 1u);
}

TEST_F(ProximityMergersTest, TheResolverDoesNotKeepTheMergersAliveAndAGoneMergerEndsItsTask) {
    // A report begins the task even though the app state was never set.
    reportInBackground({a});
    EXPECT_EQ(app().openBackgroundTaskCount(taskName), 1u);
    std::weak_ptr<PlaceProximityForegroundMerger> goneForeground = foreground;
    std::weak_ptr<PlaceProximityBackgroundMerger> goneBackground = background;
    foreground.reset();
    background.reset();
    // The fixture's pointers were the last strong references, so the resolver's wrappers of the
    // mergers are weak.
    EXPECT_TRUE(goneForeground.expired());
    EXPECT_TRUE(goneBackground.expired());
    // The background merger ended its task when it was destroyed.
    EXPECT_EQ(app().openBackgroundTaskCount(taskName), 0u);

    provider->answer(0, {{"A", "cA"}}); // the resolver's wrappers now do nothing
    // The late answer ends no task a second time.
    EXPECT_EQ(app().strayBackgroundTaskEnds(), 0u);
}

} // namespace

} // namespace ORVANE_UNITY_ID

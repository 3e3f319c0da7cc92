/*
 * Drives the motion context provider through the simulated motion service of the world. A provider
 * made by create registers itself and then its health-check manager with the activity manager.
 * start and load start activity updates only when the service is available and the settings enable
 * motion. Each sample from the service becomes a new MotionContext that is handed to every
 * registered listener with a flag for a new state; the starting date carries over while the kind
 * and sub-kind stay the same. History queries go to the service and come back through handlers,
 * and log lines are checked for text, level, source file and function signature.
 */
#include "ProviderTestSupport.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/MotionActivityManager.hpp"
#include "platform/sim/World.hpp"
#include "OrvaneProvider/context/AnyContextProvider.hpp"
#include "OrvaneProvider/context/MotionContextProvider.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::AnyContextDelegate;
using orvane::AnyContextProvider;
using orvane::MotionContext;
using orvane::MotionContextProvider;
using orvane::MotionType;
using platform::MotionActivity;

// The source path every log line of the provider must carry.
constexpr const char* source = "provider/OrvaneProvider/context/MotionContextProvider";
// start() logs this text, and the history queries log the next one; the two differ, so each is
// matched exactly.
constexpr const char* unavailableAtStart =
    "Motion Activity is not available for this deviceor the user have not granted the authorization..";
constexpr const char* unavailable =
    "Motion Activity is not available for this device or the user have not granted the authorization.";

// Records the order of registrations, then does what the real manager does.
class RecordingActivityManager final : public orvane::MotionActivityManager {
public:
    // Records the raw pointer before passing the delegate on, so a test can check the order of
    // registrations.
    void registerMotionRequestDelegate(const std::shared_ptr<orvane::MotionRequestDelegate>& delegate) override {
        registrations.push_back(delegate.get());
        MotionActivityManager::registerMotionRequestDelegate(delegate);
    }
    std::vector<const orvane::MotionRequestDelegate*> registrations;
};

// Sets only the flag of the given kind; STILL or stationary sets stationary, so WALKING with
// stationary true gives a walking sample with sub-kind STILL.
MotionActivity activity(MotionType type, int confidence = 2, bool stationary = false) {
    MotionActivity sample;
    sample.walking = type == MotionType::WALKING;
    sample.running = type == MotionType::RUNNING;
    sample.automotive = type == MotionType::IN_VEHICLE;
    sample.cycling = type == MotionType::ON_BICYCLE;
    sample.stationary = stationary || type == MotionType::STILL;
    sample.confidence = confidence;
    return sample;
}

class MotionContextProviderTest : public ::testing::Test {
protected:
    // The wrappers a listener keeps hold the provider that holds the listener.
    ~MotionContextProviderTest() override { listener->providers.clear(); }

    std::shared_ptr<MotionContextProvider> enabledAndStarted() {
        // MotionParameters(true) enables motion; updateParameters alone starts nothing, so start()
        // must follow it.
        provider->updateParameters(std::make_shared<orvane::MotionParameters>(true));
        provider->start();
        return provider;
    }

    platform::sim::World world;
    std::shared_ptr<RecordingActivityManager> manager = std::make_shared<RecordingActivityManager>();
    std::shared_ptr<MotionContextProvider> provider = MotionContextProvider::create(manager);
    std::shared_ptr<providertest::RecordingContextDelegate> listener =
        std::make_shared<providertest::RecordingContextDelegate>();
};

TEST_F(MotionContextProviderTest, RegistersItselfThenItsHealthCheckManager) {
    // Creating the provider already makes two registrations: the provider first, then its
    // health-check manager.
    ASSERT_EQ(manager->registrations.size(), 2u);
    EXPECT_EQ(manager->registrations[0], static_cast<const orvane::MotionRequestDelegate*>(provider.get()));
    EXPECT_EQ(manager->registrations[1],
              static_cast<const orvane::MotionRequestDelegate*>(provider->getMotionHealthCheckManager().get()));
    // A second registerRequestDelegate adds both delegates again, making 4, so duplicates are not
    // filtered.
    provider->registerRequestDelegate();
    EXPECT_EQ(manager->registrations.size(), 4u);
}

TEST_F(MotionContextProviderTest, StartChecksAvailabilityThenSettings) {
    testsupport::ScopedLogCapture capture;
    world.motion().setActivityAvailable(false);
    provider->start(); // disabled as well: only the first warning
    // While the service is unavailable, start() logs the availability warning and returns before
    // it checks the settings.
    EXPECT_EQ(capture->matching(unavailableAtStart).size(), 1u);
    EXPECT_FALSE(capture->contains("Please activate motion context"));

    world.motion().setActivityAvailable(true);
    // Available but not enabled: start() logs the settings warning and the updates stay off.
    provider->start();
    const auto disabled = capture->matching("Please activate motion context for iOS on the platform");
    ASSERT_EQ(disabled.size(), 1u);
    EXPECT_EQ(disabled[0].level, orvane::LogLevel::warning);
    EXPECT_EQ(disabled[0].file, source);
    EXPECT_EQ(disabled[0].function, "start()");
    EXPECT_FALSE(world.motion().isUpdatingActivities());

    // Settings alone start nothing; load() or start() does, each time.
    provider->updateParameters(std::make_shared<orvane::MotionParameters>(true));
    EXPECT_FALSE(world.motion().isUpdatingActivities());
    // load and the motion request each start the updates again, so the service counts 2 starts and
    // 2 "started" lines; a running service is started again, not skipped.
    provider->load(nullptr);
    provider->onMotionRequest();
    EXPECT_TRUE(world.motion().isUpdatingActivities());
    EXPECT_EQ(world.motion().activityUpdateStartCount(), 2u);
    EXPECT_EQ(capture->matching("motionProvider is started").size(), 2u);
}

TEST_F(MotionContextProviderTest, StopSkipsTheServiceWhenUnavailable) {
    testsupport::ScopedLogCapture capture;
    enabledAndStarted();
    world.motion().setActivityAvailable(false);
    // While the service is unavailable, stop() still logs "stopped" but does not call the service;
    // once it is available, one stop reaches the service.
    provider->stop();
    EXPECT_EQ(world.motion().activityUpdateStopCount(), 0u);
    world.motion().setActivityAvailable(true);
    provider->stop();
    EXPECT_EQ(world.motion().activityUpdateStopCount(), 1u);
    const auto lines = capture->matching("motionProvider is stopped");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].function, "stop()");
    // stop() never logs the availability warning.
    EXPECT_FALSE(capture->contains("not available"));
}

TEST_F(MotionContextProviderTest, AContinuingStateKeepsItsStartingDate) {
    enabledAndStarted();
    provider->registerContextDelegate(AnyContextDelegate<MotionContext>(listener));

    world.motion().pushActivity(activity(MotionType::WALKING, 2));
    ASSERT_EQ(listener->contexts.size(), 1u);
    const auto first = listener->contexts[0];
    // Both dates are the world clock in whole milliseconds at the time of the first sample.
    const auto startMs = static_cast<std::int64_t>(world.now() * 1000);
    EXPECT_EQ(first->getStartingDate(), startMs);
    EXPECT_EQ(first->getLastUpdate(), startMs);
    EXPECT_EQ(first->getMostProbable()->getType(), MotionType::WALKING);
    // Confidence 2 maps to 95, and the flag true marks the first context as a new state.
    EXPECT_EQ(first->getMostProbable()->getProba(), 95.0);
    EXPECT_EQ(listener->flags[0], true);
    EXPECT_EQ(listener->providers[0], AnyContextProvider<MotionContext>(provider));

    world.advance(30);
    world.motion().pushActivity(activity(MotionType::WALKING, 0)); // another probability, same state
    ASSERT_EQ(listener->contexts.size(), 2u);
    const auto second = listener->contexts[1];
    // Every sample gives a new context object, even when the state goes on.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getStartingDate(), startMs);
    EXPECT_EQ(second->getLastUpdate(), startMs + 30000);
    // Confidence 0 maps to 15; the flag false says the state goes on, and the starting date stays
    // startMs.
    EXPECT_EQ(second->getMostProbable()->getProba(), 15.0);
    EXPECT_EQ(listener->flags[1], false);
    EXPECT_EQ(first->getLastUpdate(), startMs); // the earlier context is not changed

    world.advance(10);
    world.motion().pushActivity(activity(MotionType::WALKING, 2, true)); // sub-kind STILL: a new state
    EXPECT_EQ(listener->flags.back(), true);
    // The new state starts at the time of its sample: 30 s + 10 s after the first, so startMs +
    // 40000.
    EXPECT_EQ(listener->contexts.back()->getStartingDate(), startMs + 40000);
    EXPECT_EQ(provider->getLastContext(), listener->contexts.back());
}

TEST_F(MotionContextProviderTest, UnknownAndAbsentSamplesChangeNothing) {
    enabledAndStarted();
    provider->registerContextDelegate(AnyContextDelegate<MotionContext>(listener));
    world.motion().pushActivity(activity(MotionType::STILL));
    const auto still = provider->getLastContext();
    world.advance(5);
    world.motion().pushActivity(MotionActivity{}); // no flag: UNKNOWN
    // A missing sample is dropped like the UNKNOWN one; neither replaces the last context nor
    // reaches the listener.
    world.motion().pushActivity(std::nullopt);
    EXPECT_EQ(provider->getLastContext(), still);
    EXPECT_EQ(listener->contexts.size(), 1u);
    world.motion().pushActivity(activity(MotionType::STILL));
    // The dropped samples do not break the STILL state: the next STILL sample gets the flag false
    // and the old starting date.
    EXPECT_EQ(listener->flags, (std::vector<bool>{true, false}));
    EXPECT_EQ(listener->contexts.back()->getStartingDate(), still->getStartingDate());
}

TEST_F(MotionContextProviderTest, ListenersRegisteredTwiceAreToldTwiceUntilUnregistered) {
    enabledAndStarted();
    provider->registerContextDelegate(AnyContextDelegate<MotionContext>(listener));
    // Both registrations are kept, so one sample reaches the same listener twice.
    provider->registerContextDelegate(AnyContextDelegate<MotionContext>(listener));
    world.motion().pushActivity(activity(MotionType::RUNNING));
    EXPECT_EQ(listener->contexts.size(), 2u);
    // This removes every listener, but later samples still update the provider's last context.
    provider->unregisterContextDelegates();
    world.motion().pushActivity(activity(MotionType::IN_VEHICLE));
    EXPECT_EQ(listener->contexts.size(), 2u);
    EXPECT_EQ(provider->getLastContext()->getMostProbable()->getType(), MotionType::IN_VEHICLE);
}

TEST_F(MotionContextProviderTest, HistoryQueriesPassTheAnswerThrough) {
    std::vector<std::pair<std::size_t, bool>> answers;
    // 99 marks a null activity list, so a missing list can be told apart from an empty one.
    provider->queryUserActivitiesHistoric(100, 200, [&](auto activities, auto error) {
        answers.emplace_back(activities ? activities->size() : 99, error.has_value());
    });
    ASSERT_EQ(world.motion().historyQueries().size(), 1u);
    EXPECT_EQ(world.motion().historyQueries()[0].from, 100);
    EXPECT_EQ(world.motion().historyQueries()[0].to, 200);
    // The handler runs only when the service answers.
    EXPECT_TRUE(answers.empty());
    world.motion().answerNextHistoryQuery(std::vector<MotionActivity>{activity(MotionType::WALKING)},
                                          platform::MotionError{1, "late"});
    // The activities and the error are passed on together; neither one hides the other.
    EXPECT_EQ(answers, (std::vector<std::pair<std::size_t, bool>>{{1, true}}));
    EXPECT_FALSE(provider->getLastContext()); // the provider keeps nothing of it
}

// A caller waiting for the answer must be released even when the service is
// unavailable: the handler is called once, with no activities and no error.
TEST_F(MotionContextProviderTest, UnavailableHistoryQueryStillAnswersOnce) {
    testsupport::ScopedLogCapture capture;
    world.motion().setAuthorizationStatus(platform::MotionAuthorizationStatus::denied);
    // Denied authorization makes isGranted false, and the history query is treated as unavailable.
    EXPECT_FALSE(provider->isGranted());
    int calls = 0;
    provider->queryUserActivitiesHistoric(0, 10, [&](auto activities, auto error) {
        ++calls;
        EXPECT_TRUE(!activities || activities->empty());
        EXPECT_FALSE(error);
    });
    // The handler runs at once inside the call, nothing is sent to the service, and running the
    // world does not call it again.
    EXPECT_EQ(calls, 1);
    world.runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(world.motion().historyQueries().empty());
    const auto lines = capture->matching(unavailable);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].function, "queryUserActivitiesHistoric(_:to:handler:)");
}

TEST_F(MotionContextProviderTest, LastActivityFromHistoryUsesTheLatestOfThe900SecondWindow) {
    testsupport::ScopedLogCapture capture;
    provider->registerContextDelegate(AnyContextDelegate<MotionContext>(listener));
    // The clock is moved to 1000 first, so the 900-second window starts at a positive time.
    world.advance(1000);
    provider->checkLastActivityFromHistoricData();
    ASSERT_EQ(world.motion().historyQueries().size(), 1u);
    EXPECT_EQ(world.motion().historyQueries()[0].from, world.now() - 900);
    EXPECT_EQ(world.motion().historyQueries()[0].to, world.now());
    // The last sample in the list wins even though its confidence is lower than the others, so the
    // context is ON_BICYCLE.
    world.motion().answerNextHistoryQuery(std::vector<MotionActivity>{
        activity(MotionType::WALKING), activity(MotionType::RUNNING), activity(MotionType::ON_BICYCLE, 1)});
    ASSERT_EQ(listener->contexts.size(), 1u);
    EXPECT_EQ(listener->contexts[0]->getMostProbable()->getType(), MotionType::ON_BICYCLE);
    EXPECT_FALSE(capture->contains("Error while getting"));

    // Empty or absent lists do nothing; an error is logged, with the activities still used.
    provider->checkLastActivityFromHistoricData();
    // An empty list, then a null list: no context is made for either.
    world.motion().answerNextHistoryQuery(std::vector<MotionActivity>{});
    provider->checkLastActivityFromHistoricData();
    world.motion().answerNextHistoryQuery(std::nullopt);
    EXPECT_EQ(listener->contexts.size(), 1u);
    provider->checkLastActivityFromHistoricData();
    // An answer that has both an error and activities logs the error and still turns the last
    // activity into a context.
    world.motion().answerNextHistoryQuery(std::vector<MotionActivity>{activity(MotionType::STILL)},
                                          platform::MotionError{3, "partial history"});
    EXPECT_EQ(listener->contexts.size(), 2u);
    const auto errors = capture->matching("Error while getting historical Motion Activity. Details: partial history");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, orvane::LogLevel::error);
    EXPECT_EQ(errors[0].function, "checkLastActivityFromHistoricData()");

    world.motion().setActivityAvailable(false);
    provider->checkLastActivityFromHistoricData();
    // Unavailable: no fourth query goes to the service; the count of 4 holds the queries made
    // earlier in this test.
    EXPECT_EQ(world.motion().historyQueries().size(), 4u);
    EXPECT_EQ(capture->matching(unavailable)[0].function, "checkLastActivityFromHistoricData()");
}

TEST_F(MotionContextProviderTest, HealthCheckManagerAndAppStatesReachTheOwnedManager) {
    auto health = std::make_shared<providertest::RecordingHealthCheckManager>();
    // The given manager is passed on to the provider's own motion health-check manager.
    provider->setProximityHealthCheckManager(health);
    world.motion().setActivityAvailable(false);
    provider->onAppInForeground();
    provider->onAppInBackground();
    // Of the two app-state calls made while the service is unavailable, exactly one adds an error,
    // and its code is the motion-unavailable code.
    ASSERT_EQ(health->added.size(), 1u);
    EXPECT_EQ(health->added[0].first, orvane::MotionHealthCheckManager::MOTION_UNAVAILABLE_ERROR_CODE);
}

} // namespace

} // namespace ORVANE_UNITY_ID

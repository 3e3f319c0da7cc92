/*
 * Tests the facade that owns a place proximity merger and its foreground and background mergers.
 * Each test builds the facade on a resolver over a fake provider and adds fake detection managers
 * through addManager; every manager writes to one shared journal. The tests then drive app-state
 * changes and manager reports. They check what reached the recorders, which fetches the providers
 * saw, which delegates each resolver holds and how many background tasks the simulated application
 * has open. Covered: relay order, registration on each addition, resolver replacement through
 * updateParameters, and how long the facade lives.
 */
#include "DetectionTestSupport.hpp"

#include "OrvaneCommon/AnyInProximityInBackgroundDelegate.hpp"
#include "OrvaneCommon/AnyInProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/AnyPlaceInProximityDelegate.hpp"
#include "OrvaneDetection/PlaceDetectionManager.hpp"
#include "platform/sim/World.hpp"
#include "OrvaneProvider/PlaceContentResolverWithDelegate.hpp"
#include "support/RecordingHealthCheckManager.hpp"

#include <gtest/gtest.h>

namespace ORVANE_UNITY_ID {

namespace {

using namespace detectiontest;
using orvane::AnyDetectionManager;
using orvane::AnyInProximityInBackgroundDelegate;
using orvane::AnyInProximityInForegroundDelegate;
using orvane::PlaceDetectionManager;
using orvane::PlaceProximityManagerUpdater;
using Strings = std::vector<std::string>;
using StringLists = std::vector<Strings>;

// Ignores both callbacks. It exists only so a resolver can hold a delegate that no merger owns,
// and the test can show that updateParameters drops it too.
class HostResolverDelegate : public orvane::ResolverDelegate {
public:
    void onResolvingInProgress() override {}
    void onResolve(const std::shared_ptr<orvane::ResolverInfo>&) override {}
};

class PlaceDetectionManagerTest : public ::testing::Test {
protected:
    // Adding through the facade makes it register both mergers on the manager and include the
    // manager in later app-state relays. The manager is returned so the test can make it report.
    std::shared_ptr<FakeDetectionManager> addManager(const std::string& name) {
        auto manager = std::make_shared<FakeDetectionManager>(name, journal);
        facade->addDetectionManager(AnyDetectionManager(manager));
        return manager;
    }

    // Declared first, so the language builds it before every member below and destroys it after
    // them.
    platform::sim::World world;
    // Each manager made by addManager appends "name.fg" or "name.bg" here when it hears a relay,
    // so the journal shows both the order of managers and which state each one heard.
    std::shared_ptr<Strings> journal = std::make_shared<Strings>();
    std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>();
    // The facade is built on this resolver, so fetches land in provider until updateParameters
    // swaps the resolver.
    std::shared_ptr<orvane::PlaceContentResolverWithDelegate> resolver =
        orvane::PlaceContentResolverWithDelegate::create(provider);
    std::shared_ptr<PlaceDetectionManager> facade = std::make_shared<PlaceDetectionManager>(resolver);
    std::shared_ptr<Recorder> consumer = std::make_shared<Recorder>("consumer");
};

// The facade's delegate list holds the background merger, then the foreground merger, then each
// manager in the order it was added. Relays walk that list from the front.
TEST_F(PlaceDetectionManagerTest, RelaysGoToTheBackgroundMergerTheForegroundMergerThenTheManagersInOrder) {
    auto firstManager = addManager("first");
    // When a manager hears a relay, both mergers have heard it already.
    Strings mergerStates;
    // Runs inside the manager's relay. It snapshots each merger's state at that moment: "bg" or
    // "-" for the background merger, then "fg" or "-" for the foreground one.
    firstManager->onRelay = [&] {
        mergerStates.push_back(std::string(facade->getPlaceProximityBackgroundMerger()->isOnBackground() ? "bg" : "-") +
                               (facade->getPlaceProximityForegroundMerger()->isOnForeground() ? "fg" : "-"));
    };
    // Only the first manager exists here, so only "first.fg" is journaled for this relay.
    facade->onAppInForeground();
    auto secondManager = addManager("second"); // hears only the relays that follow
    facade->onAppInBackground();

    // The facade sent two relays; the second manager was present only for the second one.
    EXPECT_EQ(*journal, (Strings{"first.fg", "first.bg", "second.bg"}));
    // "-fg" shows that the foreground merger had switched before the manager heard the foreground
    // relay. "bg-" shows that both mergers had switched before the background relay reached the
    // manager.
    EXPECT_EQ(mergerStates, (Strings{"-fg", "bg-"}));
    const auto& delegates = facade->getAppStateDelegates();
    // Two mergers plus two managers. The casts compare raw pointers through the common
    // AppStateDelegate base.
    ASSERT_EQ(delegates.size(), 4u);
    EXPECT_EQ(delegates[0].get(),
              static_cast<orvane::AppStateDelegate*>(facade->getPlaceProximityBackgroundMerger().get()));
    EXPECT_EQ(delegates[1].get(),
              static_cast<orvane::AppStateDelegate*>(facade->getPlaceProximityForegroundMerger().get()));
}

// The facade does not check for a manager it already holds. Each addition registers both mergers
// on the manager again and adds another entry to the managers list.
TEST_F(PlaceDetectionManagerTest, AddingAManagerRegistersBothMergersEachTimeItIsAdded) {
    auto manager = std::make_shared<FakeDetectionManager>("twice", journal);
    facade->addDetectionManager(AnyDetectionManager(manager));
    facade->addDetectionManager(AnyDetectionManager(manager));

    // Wrapped the same way the facade wraps them, so they compare equal to what the manager
    // stored.
    const orvane::AnyPlaceInProximityInForegroundDelegate foregroundMerger(facade->getPlaceProximityForegroundMerger());
    const orvane::AnyPlaceInProximityInBackgroundDelegate backgroundMerger(facade->getPlaceProximityBackgroundMerger());
    ASSERT_EQ(manager->foregroundDelegates.size(), 2u);
    ASSERT_EQ(manager->backgroundDelegates.size(), 2u);
    EXPECT_EQ(manager->foregroundDelegates[0], foregroundMerger);
    EXPECT_EQ(manager->backgroundDelegates[1], backgroundMerger);
    EXPECT_EQ(facade->getDetectionManagers().size(), 2u);
    EXPECT_TRUE(journal->empty()); // no relay of the current state when added

    facade->onAppInForeground();
    // Two entries for one manager means two relays reach it.
    EXPECT_EQ(*journal, (Strings{"twice.fg", "twice.fg"}));
}

TEST_F(PlaceDetectionManagerTest, ReportsReachTheConsumersOfTheCurrentApplicationState) {
    auto manager = addManager("beacons");
    auto places = std::make_shared<Recorder>("places");
    auto background = std::make_shared<Recorder>("background");
    // Each consumer kind goes to the merger for its state; the places recorder also takes live
    // events.
    facade->registerInProximityInForeground(AnyInProximityInForegroundDelegate(consumer));
    facade->registerInProximityInBackground(AnyInProximityInBackgroundDelegate(background));
    facade->registerPlaceInProximity(orvane::AnyPlaceInProximityDelegate(places));
    facade->registerLiveEventListener(places);

    facade->onAppInForeground();
    // In foreground, the foreground merger forwards the report to the shared merger, which asks
    // the provider; fetch 0 is answered with content cA for place A.
    manager->reportInForeground(manager, {location("A", 1.0)});
    provider->answer(0, {{"A", "cA"}});
    EXPECT_EQ(consumer->foreground, (StringLists{{"cA"}}));
    EXPECT_TRUE(background->background.empty());

    facade->onAppInBackground();
    // A is already resolved, so the provider's next fetch, number 1, carries only B. The answer
    // still yields contents for both places.
    manager->reportInBackground(manager, {location("A", 1.0), location("B", 2.0)});
    // The background report opens one task, and it stays open until the resolver's final answer.
    EXPECT_EQ(world.application().openBackgroundTaskCount("orvane.mergePlace.bgTask"), 1u);
    provider->answer(1, {{"B", "cB"}});
    EXPECT_EQ(background->background, (StringLists{{"cA", "cB"}}));
    // The background answer does not reach the foreground consumer, which still has only its first
    // list.
    EXPECT_EQ(consumer->foreground.size(), 1u);
    EXPECT_EQ(world.application().openBackgroundTaskCount("orvane.mergePlace.bgTask"), 0u);

    // The places delegate sees each merged list. Live events name only the places newly entering,
    // so the second report adds ENTER B alone.
    EXPECT_EQ(places->placeLists, (StringLists{{"A"}, {"A", "B"}}));
    EXPECT_EQ(places->liveEvents, (StringLists{{"ENTER A"}, {"ENTER B"}}));

    facade->unregisterInProximityInBackground(AnyInProximityInBackgroundDelegate(background));
    EXPECT_TRUE(facade->getPlaceProximityBackgroundMerger()->getProximityBackgroundSet().empty());
    facade->unregisterInProximityInForeground(AnyInProximityInForegroundDelegate(consumer));
    EXPECT_TRUE(facade->getPlaceProximityForegroundMerger()->getProximityForegroundSet().empty());
}

TEST_F(PlaceDetectionManagerTest, UpdateParametersMovesBothMergersToTheNewResolver) {
    auto manager = addManager("beacons");
    facade->registerInProximityInForeground(AnyInProximityInForegroundDelegate(consumer));
    facade->onAppInForeground();
    // Registers the foreground merger a second time on the old resolver. The empty check below
    // shows that updateParameters clears that extra entry as well.
    resolver->registerResolverDelegate(orvane::AnyResolverDelegate(facade->getPlaceProximityForegroundMerger()));

    auto nextProvider = std::make_shared<FakeProvider>();
    auto next = orvane::PlaceContentResolverWithDelegate::create(nextProvider);
    // The updater carries the new resolver. Both mergers are moved to it, foreground first, as the
    // next lines check.
    facade->updateParameters(std::make_shared<PlaceProximityManagerUpdater>(next));

    EXPECT_TRUE(resolver->getResolverDelegates().empty()); // the old one no longer calls the mergers
    auto delegates = next->getResolverDelegates();
    ASSERT_EQ(delegates.size(), 2u);
    EXPECT_EQ(delegates[0], facade->getPlaceProximityForegroundMerger()->resolverDelegate());
    EXPECT_EQ(delegates[1], facade->getPlaceProximityBackgroundMerger()->resolverDelegate());

    // After the swap, reports reach only the new provider.
    manager->reportInForeground(manager, {location("A")});
    EXPECT_TRUE(provider->fetches.empty());
    ASSERT_EQ(nextProvider->fetches.size(), 1u);
    nextProvider->answer(0, {{"A", "cA"}});
    EXPECT_EQ(consumer->foreground, (StringLists{{"cA"}}));

    // The same resolver again: every delegate dropped, the host's included,
    // and the mergers registered anew.
    const orvane::AnyResolverDelegate hostDelegate(std::make_shared<HostResolverDelegate>());
    // Updating to the resolver already in use still clears its whole list, this host delegate
    // included, before registering the two mergers again. So the list has two entries, not three
    // or four.
    next->registerResolverDelegate(hostDelegate);
    facade->updateParameters(std::make_shared<PlaceProximityManagerUpdater>(next));
    delegates = next->getResolverDelegates();
    ASSERT_EQ(delegates.size(), 2u);
    EXPECT_EQ(delegates[0], facade->getPlaceProximityForegroundMerger()->resolverDelegate());
    EXPECT_EQ(delegates[1], facade->getPlaceProximityBackgroundMerger()->resolverDelegate());
}

TEST_F(PlaceDetectionManagerTest, AResolverWithoutDelegatesResolvesButNoContentsReachTheConsumers) {
    auto manager = addManager("beacons");
    // A resolver with no delegate list. The mergers have nothing to register on it, yet reports
    // still reach its resolve.
    auto plain = std::make_shared<RecordingResolver>();
    facade->updateParameters(std::make_shared<PlaceProximityManagerUpdater>(plain));
    EXPECT_TRUE(resolver->getResolverDelegates().empty());

    manager->reportInForeground(manager, {location("A")});
    // The merger's single resolve call carries the one reported place.
    ASSERT_EQ(plain->calls.size(), 1u);
    EXPECT_EQ(ids(plain->calls[0]), Strings{"A"});

    // Parameters without a resolver change nothing.
    facade->updateParameters(nullptr);
    facade->updateParameters(std::make_shared<PlaceProximityManagerUpdater>(nullptr));
    // Neither a null updater nor an updater with a null resolver replaced the plain resolver.
    EXPECT_EQ(facade->getPlaceProximityMerger()->getPlaceContentResolver(), plain);
}

TEST_F(PlaceDetectionManagerTest, AHealthCheckManagerReachesNobody) {
    addManager("beacons");
    // Setting a health check manager relays nothing to the managers and leaves the facade's health
    // check register list empty.
    facade->setProximityHealthCheckManager(std::make_shared<testsupport::RecordingHealthCheckManager>());
    EXPECT_TRUE(journal->empty());
    EXPECT_TRUE(facade->getHealthCheckManagerRegisters().empty());
}

TEST_F(PlaceDetectionManagerTest, TheFacadeAndItsMergersGoAwayWithTheHostsLastReference) {
    auto manager = addManager("beacons");
    // A background report begins a background task that the background merger holds.
    manager->reportInBackground(manager, {location("A")});
    std::weak_ptr<orvane::PlaceProximityMerger> merger = facade->getPlaceProximityMerger();
    facade.reset();
    manager->foregroundDelegates.clear(); // what the manager held of the mergers
    manager->backgroundDelegates.clear();
    // Once the facade is gone and the manager's lists are cleared, no remaining reference keeps
    // the merger alive.
    EXPECT_TRUE(merger.expired());
    // The task begun by the report was ended when the mergers went away, although no answer came.
    EXPECT_EQ(world.application().openBackgroundTaskCount("orvane.mergePlace.bgTask"), 0u);
}

} // namespace

} // namespace ORVANE_UNITY_ID

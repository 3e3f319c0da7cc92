/*
 * Checks the LocationManager adapter and the LocationDispatcher against the simulated location
 * service. Monitored and ranged regions are kept by the service, so a new manager sees them. A
 * manager built without a service logs once and then does nothing. The dispatcher passes each
 * callback to its delegates in registration order and ignores a repeated add. The service holds
 * the dispatcher weakly, and the dispatcher holds its delegates strongly.
 */
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/LocationDispatcher.hpp"
#include "OrvaneCommon/LocationManager.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::LocationDispatcher;
using orvane::LocationManager;
using platform::BeaconRegion;
using platform::Uuid;

// Shared by every region here; regions are told apart by their identifiers.
const Uuid kUuid = *Uuid::parse("AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB");

// Appends "<name> <event>" to a shared journal, so the order across delegates shows.
class JournalDelegate : public orvane::LocationManagerDelegate {
public:
    // The journal is held by reference and must outlive the delegate; each test declares it before
    // its delegates.
    JournalDelegate(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}

    // Set only by ranging, so a test can check which manager the dispatcher passes to delegates.
    LocationManager* lastManager = nullptr;

    void locationManagerDidRangeBeacons(LocationManager& manager, const std::vector<platform::Beacon>& beacons,
                                        const platform::BeaconRegionPtr& region) override {
        lastManager = &manager;
        log("range " + region->identifier() + " " + std::to_string(beacons.size()));
    }
    void locationManagerDidEnterRegion(LocationManager&, const platform::RegionPtr& region) override {
        log("enter " + region->identifier());
    }
    void locationManagerDidExitRegion(LocationManager&, const platform::RegionPtr& region) override {
        log("exit " + region->identifier());
    }
    void locationManagerDidChangeAuthorization(LocationManager&, platform::AuthorizationStatus status) override {
        log(std::string("auth ") + platform::toString(status));
    }
    void locationManagerDidUpdateLocations(LocationManager&, const std::vector<platform::Location>& l) override {
        log("locations " + std::to_string(l.size()));
    }
    void locationManagerMonitoringDidFail(LocationManager&, const platform::RegionPtr& region,
                                          const platform::LocationError&) override {
        log("fail " + region->identifier());
    }

private:
    void log(const std::string& event) { journal_.push_back(name_ + " " + event); }
    std::string name_;
    std::vector<std::string>& journal_;
};

class LocationAdaptersTest : public ::testing::Test {
protected:
    platform::sim::World world;
    platform::sim::SimLocationService& sim = world.location();
};

// The first manager is destroyed before the second is made. The second still sees region a as
// monitored and ranged, so that state lives in the simulated service.
TEST_F(LocationAdaptersTest, MonitoredRegionsLiveInThePlatformNotInTheManager) {
    {
        LocationManager manager;
        manager.startMonitoring(BeaconRegion(kUuid, "com.example.a"));
        manager.startMonitoring(BeaconRegion(kUuid, 1, 2, "com.example.b"));
        manager.startRangingBeacons(BeaconRegion(kUuid, "com.example.a"));
        // Stopping by a region without b's major and minor numbers still removes b.
        manager.stopMonitoring(BeaconRegion(kUuid, "com.example.b"));
    }
    LocationManager later;
    const auto monitored = later.monitoredRegions();
    ASSERT_EQ(monitored.size(), 1u);
    EXPECT_EQ(monitored[0]->identifier(), "com.example.a");
    ASSERT_EQ(later.rangedRegions().size(), 1u);
    later.stopRangingBeacons(BeaconRegion(kUuid, "com.example.a"));
    EXPECT_TRUE(later.rangedRegions().empty());
    // Two starts and one stop reached the service.
    EXPECT_EQ(sim.monitoringStartCount(), 2u);
    EXPECT_EQ(sim.monitoringStopCount(), 1u);
    // The simulated service starts with always authorisation.
    EXPECT_EQ(later.authorizationStatus(), platform::AuthorizationStatus::authorizedAlways);
}

TEST_F(LocationAdaptersTest, WithoutALocationServiceTheManagerDoesNothing) {
    testsupport::ScopedLogCapture logs;
    // A null service is accepted: construction logs, and later calls change nothing.
    LocationManager manager(nullptr);
    EXPECT_TRUE(logs->contains("no location service"));
    manager.startMonitoring(BeaconRegion(kUuid, "r"));
    EXPECT_TRUE(manager.monitoredRegions().empty());
    EXPECT_EQ(manager.authorizationStatus(), platform::AuthorizationStatus::notDetermined);
    // A dispatcher on such a manager leaves the service with no registered delegate.
    auto dispatcher = LocationDispatcher::create(std::make_shared<LocationManager>(nullptr));
    EXPECT_EQ(sim.delegateCount(), 0u);
}

TEST_F(LocationAdaptersTest, TheDispatcherRelaysEveryCallbackToItsDelegatesInRegistrationOrder) {
    std::vector<std::string> journal;
    auto dispatcher = LocationDispatcher::create();
    auto first = std::make_shared<JournalDelegate>("first", journal);
    auto second = std::make_shared<JournalDelegate>("second", journal);
    auto third = std::make_shared<JournalDelegate>("third", journal);
    dispatcher->addDelegate(first);
    dispatcher->addDelegate(second);
    dispatcher->addDelegate(third);
    dispatcher->addDelegate(first); // kept once, in its first place
    // From here on, each event reaches first and then third; second gets nothing.
    dispatcher->removeDelegate(second);

    const std::string kId = "com.example.uuid";
    dispatcher->locationManager()->startMonitoring(BeaconRegion(kUuid, kId));
    dispatcher->locationManager()->startRangingBeacons(BeaconRegion(kUuid, kId));
    // Each event reaches both delegates before the next one is fired, as the interleaved journal
    // below shows.
    sim.rangeBeacons(kId, {platform::Beacon{kUuid, 1, 2, platform::Proximity::near, -50, 0.5}});
    sim.enterRegion(kId);
    sim.exitRegion(kId);
    sim.setAuthorizationStatus(platform::AuthorizationStatus::authorizedWhenInUse);
    sim.startUpdatingLocation();
    sim.updateLocations({platform::Location{}});
    // After these twenty preloads, the start of "refused" below is reported to delegates as a
    // monitoring failure.
    for (int i = 0; i < 20; ++i) sim.preloadMonitoredRegion(BeaconRegion(kUuid, "fill" + std::to_string(i)));
    dispatcher->locationManager()->startMonitoring(BeaconRegion(kUuid, "refused"));
    // Lets queued callbacks reach the delegates before the journal is compared.
    world.runUntilIdle();

    EXPECT_EQ(journal, (std::vector<std::string>{"first range com.example.uuid 1", "third range com.example.uuid 1",
                                                 "first enter com.example.uuid", "third enter com.example.uuid",
                                                 "first exit com.example.uuid", "third exit com.example.uuid",
                                                 "first auth authorizedWhenInUse", "third auth authorizedWhenInUse",
                                                 "first locations 1", "third locations 1", "first fail refused",
                                                 "third fail refused"}));
    // Delegates receive the dispatcher's own manager, not another one.
    EXPECT_EQ(first->lastManager, dispatcher->locationManager().get());
}

TEST_F(LocationAdaptersTest, ThePlatformHoldsTheDispatcherWeaklyAndItHoldsItsDelegatesStrongly) {
    std::vector<std::string> journal;
    auto dispatcher = LocationDispatcher::create();
    std::weak_ptr<JournalDelegate> weakDelegate;
    {
        auto delegate = std::make_shared<JournalDelegate>("kept", journal);
        weakDelegate = delegate;
        // Once the block ends, only the dispatcher holds the delegate.
        dispatcher->addDelegate(delegate);
    }
    EXPECT_FALSE(weakDelegate.expired());
    // The dispatcher is registered with the service once, however many delegates it has.
    EXPECT_EQ(sim.delegateCount(), 1u);
    // Dropping the only strong reference destroys the dispatcher. That frees its delegate and
    // leaves the service with no delegate.
    dispatcher.reset();
    EXPECT_TRUE(weakDelegate.expired());
    EXPECT_EQ(sim.delegateCount(), 0u);
    sim.setAuthorizationStatus(platform::AuthorizationStatus::denied);
    // A status change afterwards reaches no one.
    EXPECT_TRUE(journal.empty());
}

} // namespace

} // namespace ORVANE_UNITY_ID

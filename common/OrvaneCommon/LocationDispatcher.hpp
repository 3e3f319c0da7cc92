#pragma once

#include "OrvaneCommon/LocationManager.hpp"
#include "OrvaneCommon/LocationManagerDelegate.hpp"
#include "platform/LocationService.hpp"

#include <memory>
#include <mutex>
#include <vector>

namespace orvane {

// Relays the platform location service's callbacks to any number of the
// kit's LocationManagerDelegates. The dispatcher registers itself (weakly) as
// a delegate of its location manager's service; it holds its own delegates
// strongly and calls them in the order they were added, on the thread the
// platform calls it (its main thread; in the simulated world, the thread that
// drives the world), without holding its lock, so a delegate may add or remove
// delegates (the change applies from the next callback).
// Thread-safe.
class LocationDispatcher : public platform::LocationServiceDelegate,
                           public std::enable_shared_from_this<LocationDispatcher> {
public:
    // Over a new LocationManager of the installed platform.
    static std::shared_ptr<LocationDispatcher> create();
    // Over `manager` (none: a new one of the installed platform). Without a
    // location service the dispatcher relays nothing.
    static std::shared_ptr<LocationDispatcher> create(std::shared_ptr<LocationManager> manager);

    ~LocationDispatcher() override;

    // Adding a delegate already added does nothing; removing one not added
    // does nothing.
    void addDelegate(std::shared_ptr<LocationManagerDelegate> delegate);
    void removeDelegate(const std::shared_ptr<LocationManagerDelegate>& delegate);
    std::size_t delegateCount() const;

    const std::shared_ptr<LocationManager>& locationManager() const { return manager_; }

    // platform::LocationServiceDelegate: each relays to every delegate.
    void didRangeBeacons(platform::LocationService& service, const std::vector<platform::Beacon>& beacons,
                         const platform::BeaconRegionPtr& region) override;
    void didEnterRegion(platform::LocationService& service, const platform::RegionPtr& region) override;
    void didExitRegion(platform::LocationService& service, const platform::RegionPtr& region) override;
    void monitoringDidFail(platform::LocationService& service, const platform::RegionPtr& region,
                           const platform::LocationError& error) override;
    void didChangeAuthorization(platform::LocationService& service, platform::AuthorizationStatus status) override;
    void didUpdateLocations(platform::LocationService& service,
                            const std::vector<platform::Location>& locations) override;
    void didVisit(platform::LocationService& service, const platform::Visit& visit) override;

private:
    explicit LocationDispatcher(std::shared_ptr<LocationManager> manager);
    std::vector<std::shared_ptr<LocationManagerDelegate>> snapshot() const;

    const std::shared_ptr<LocationManager> manager_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<LocationManagerDelegate>> delegates_; // guarded by mutex_
};

} // namespace orvane

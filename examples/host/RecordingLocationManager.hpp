#pragma once

#include "OrvaneCommon/LocationManager.hpp"
#include "host/Account.hpp"

#include <functional>
#include <memory>
#include <string>

namespace host {

// The kit's location manager in the host: every call goes to the platform's
// location service, and each start or stop of region monitoring or beacon
// ranging is written to the account first.
// Threads: not thread-safe; in the simulated world the kit calls it on the
// thread that drives the world.
class RecordingLocationManager final : public orvane::LocationManager {
public:
    using RegionLabel = std::function<std::string(const std::string& identifier)>;

    // REQUIRES: account is not null. `label` names a region for the account.
    RecordingLocationManager(std::shared_ptr<platform::LocationService> service, std::shared_ptr<Account> account,
                             RegionLabel label);

    void startMonitoring(const platform::Region& region) override;
    void stopMonitoring(const platform::Region& region) override;
    void startRangingBeacons(const platform::BeaconRegion& region) override;
    void stopRangingBeacons(const platform::BeaconRegion& region) override;

private:
    void write(const std::string& action, const std::string& text, const platform::Region& region);

    const std::shared_ptr<Account> account_;
    const RegionLabel label_;
};

} // namespace host

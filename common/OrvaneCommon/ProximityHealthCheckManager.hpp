#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

// The host's health-check collector: components register the checks they
// take part in and report or clear error codes. Implemented by the host.
class ProximityHealthCheckManager {
public:
    virtual ~ProximityHealthCheckManager() = default;
    virtual void registerHealthCheck(int type) = 0;
    virtual void addError(std::int16_t code, const std::string& message) = 0;
    virtual void removeErrors(const std::vector<std::int16_t>& codes) = 0;
};

// A component that reports to a health-check manager.
class ProximityHealthCheckManagerRegister {
public:
    virtual ~ProximityHealthCheckManagerRegister() = default;
    virtual void setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) = 0;
};

} // namespace orvane

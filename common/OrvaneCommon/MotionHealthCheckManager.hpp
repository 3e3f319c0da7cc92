#pragma once

#include "OrvaneCommon/AppStateDelegate.hpp"
#include "OrvaneCommon/MotionActivityManager.hpp"
#include "OrvaneCommon/MotionRequestDelegate.hpp"
#include "OrvaneCommon/ProximityHealthCheckManager.hpp"

#include <cstdint>
#include <memory>
#include <mutex>

namespace orvane {

// Reports to the host's health-check manager whether the motion activity
// service can be used. The code and message are the kit's own choice.
//
// Rule: when the activity manager asks (onMotionRequest) and on each return
// to the foreground, an unavailable or unauthorised service adds
// MOTION_UNAVAILABLE_ERROR_CODE, an available one removes it. Nothing is
// reported before a health-check manager is set. Thread-safe.
class MotionHealthCheckManager : public MotionRequestDelegate,
                                 public AppStateDelegate,
                                 public ProximityHealthCheckManagerRegister {
public:
    static constexpr std::int16_t MOTION_UNAVAILABLE_ERROR_CODE = 31;
    static constexpr const char* MOTION_UNAVAILABLE_MESSAGE =
        "Motion activity is not available on this device or not authorised";

    // Over a MotionActivityManager of the installed platform.
    MotionHealthCheckManager();
    explicit MotionHealthCheckManager(std::shared_ptr<MotionActivityManager> motionActivityManager);

    void setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) override;
    void onMotionRequest() override;
    void onAppInForeground() override;
    void onAppInBackground() override;

private:
    void check();

    const std::shared_ptr<MotionActivityManager> motionActivityManager_;
    std::mutex mutex_;
    std::shared_ptr<ProximityHealthCheckManager> healthCheckManager_; // guarded by mutex_
};

} // namespace orvane

#pragma once

#include "OrvaneCommon/AppStateDelegate.hpp"
#include "OrvaneCommon/MotionActivityManager.hpp"
#include "OrvaneCommon/MotionHealthCheckManager.hpp"
#include "OrvaneCommon/MotionRequestDelegate.hpp"
#include "OrvaneCommon/ParameterUpdater.hpp"
#include "OrvaneCommon/ProximityHealthCheckManager.hpp"
#include "platform/MotionService.hpp"
#include "OrvaneProvider/context/AnyContextDelegate.hpp"
#include "OrvaneProvider/context/ContextProvider.hpp"
#include "OrvaneProvider/context/model/motion/MotionContext.hpp"
#include "OrvaneProvider/context/model/motion/MotionParameters.hpp"
#include "OrvaneProvider/context/model/motion/MotionProba.hpp"

#include <memory>
#include <mutex>
#include <vector>

namespace orvane {

// Turns the device's motion-activity samples into motion contexts and tells
// its listeners about each one. A sample of the same kind and sub-kind as the
// latest context continues its state (the starting date is carried over);
// any other kind begins a new one; UNKNOWN samples are ignored. Owns a
// MotionHealthCheckManager, to which it forwards the health-check manager and
// the application-state changes. Compared by identity.
//
// Threads: every operation runs on its caller's thread; samples and history
// answers are handled on the activity service's thread, and listeners are
// called there. Its fields are guarded by one lock that is never held while
// it calls out, so registrations and settings may come from any thread.
class MotionContextProvider : public ContextProvider<MotionContext>,
                              public ParameterUpdater<MotionParameters>,
                              public MotionRequestDelegate,
                              public ProximityHealthCheckManagerRegister,
                              public AppStateDelegate,
                              public std::enable_shared_from_this<MotionContextProvider> {
public:
    // Registers the provider, then its health-check manager, as motion-request
    // delegates of `motionActivityManager`.
    // REQUIRES: motionActivityManager is not null.
    static std::shared_ptr<MotionContextProvider> create(std::shared_ptr<MotionActivityManager> motionActivityManager);

    ~MotionContextProvider() override;

    // Registers the provider and its health-check manager with the activity
    // manager (again, when called again).
    void registerRequestDelegate();

    // The settings' isEnabled.
    bool isEnabled() const override;
    // Starts live activity updates when the service is available and the
    // settings enable it; logs a warning and does nothing otherwise. Keeps no
    // started flag: each call that passes starts updates again.
    void start() override;
    // Stops live updates when the service is available; always logs
    // "motionProvider is stopped".
    void stop() override;
    // Whether the activity service exists and the user authorised it.
    bool isGranted() const;
    // Passes the activity manager's answer for [from, to] (seconds since 1970)
    // to `handler` unchanged, on the activity manager's thread. When the
    // service is unavailable it logs a warning and calls the handler at once,
    // once, with an empty list and no error, so that no caller waits for ever.
    void queryUserActivitiesHistoric(double from, double to, platform::MotionService::HistoryHandler handler);
    // Asks the history of the last 900 s and takes its latest activity as a
    // sample; logs an error that came with the answer.
    void checkLastActivityFromHistoricData();

    // The latest context, or null.
    std::shared_ptr<MotionContext> getLastContext() const override;
    // Appends a listener (no duplicate check).
    void registerContextDelegate(const AnyContextDelegate<MotionContext>& delegate) override;
    // Removes every listener.
    void unregisterContextDelegates() override;

    // Builds the context of a kept sample (UNKNOWN: ignored) and hands it to
    // update(motionContext:isNewState:).
    void update(const std::shared_ptr<MotionProba>& motionProba);
    // Stores the context as the latest and tells every listener registered
    // when the call began, in order, each with a new wrapper of this provider.
    void update(const std::shared_ptr<MotionContext>& motionContext, bool isNewState);

    // Replaces the settings; starts or stops nothing. Null is ignored.
    void updateParameters(std::shared_ptr<MotionParameters> parameters) override;
    // Starts the provider when enabled; the holder is not read.
    void load(std::shared_ptr<DataHolder> dataHolder) override;
    // Does nothing: nothing is persisted.
    void save(std::shared_ptr<DataHolder> dataHolder) override;

    // start().
    void onMotionRequest() override;
    // Passed on to the owned MotionHealthCheckManager.
    void setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) override;
    void onAppInForeground() override;
    void onAppInBackground() override;

    std::shared_ptr<MotionParameters> getMotionParameters() const;
    std::vector<AnyContextDelegate<MotionContext>> getContextListners() const;
    const std::shared_ptr<MotionHealthCheckManager>& getMotionHealthCheckManager() const {
        return motionHealthCheckManager_;
    }

private:
    explicit MotionContextProvider(std::shared_ptr<MotionActivityManager> motionActivityManager);

    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::shared_ptr<MotionContext> lastMotionContext_;
    std::shared_ptr<MotionParameters> motionParameters_;
    std::vector<AnyContextDelegate<MotionContext>> contextListners_;

    const std::shared_ptr<MotionHealthCheckManager> motionHealthCheckManager_;
    const std::shared_ptr<MotionActivityManager> motionActivityManager_;
};

} // namespace orvane

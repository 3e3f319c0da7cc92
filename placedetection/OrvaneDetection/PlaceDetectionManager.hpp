#pragma once

#include "OrvaneCommon/AnyDetectionManager.hpp"
#include "OrvaneCommon/AnyInProximityInBackgroundDelegate.hpp"
#include "OrvaneCommon/AnyInProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/AnyPlaceInProximityDelegate.hpp"
#include "OrvaneCommon/AppStateDelegate.hpp"
#include "OrvaneCommon/BackgroundPlaceDetectorDelegate.hpp"
#include "OrvaneCommon/ForegroundPlaceDetectorDelegate.hpp"
#include "OrvaneCommon/ParameterUpdater.hpp"
#include "OrvaneCommon/ProximityHealthCheckManager.hpp"
#include "OrvaneDetection/LiveEventListener.hpp"
#include "OrvaneDetection/PlaceProximityBackgroundMerger.hpp"
#include "OrvaneDetection/PlaceProximityForegroundMerger.hpp"
#include "OrvaneDetection/PlaceProximityManagerUpdater.hpp"
#include "OrvaneDetection/PlaceProximityMerger.hpp"
#include "platform/Application.hpp"
#include "OrvaneProvider/ContentResolver.hpp"

#include <memory>
#include <vector>

namespace orvane {

// The host's entry to place detection. Built on a content resolver, it owns
// the merger and the foreground and background mergers and wires them: the
// detection managers added report to the two mergers, the merged list is
// resolved, and the contents reach the consumers registered here, the
// foreground ones while the application is in the foreground and the
// background ones while it is in the background, on successful resolutions
// only. Contents reach the consumers only when the resolver is a
// PlaceContentResolverWithDelegate. Until a first app-state relay no contents
// are passed on.
//
// No queue, no lock: every operation runs on the caller's thread. REQUIRES:
// wiring (adding detection managers, registering consumers and listeners,
// swapping the resolver) does not overlap reports or other wiring: do it all
// on the thread that relays the application state and on which the detection
// managers report (the main thread).
class PlaceDetectionManager : public ForegroundPlaceDetectorDelegate,
                              public BackgroundPlaceDetectorDelegate,
                              public ParameterUpdater<PlaceProximityManagerUpdater>,
                              public ProximityHealthCheckManagerRegister,
                              public AppStateDelegate {
public:
    // The merger on `contentResolver`, then the foreground merger, then the
    // background merger on the installed platform's application object; each
    // registers itself as resolver delegate, the foreground one first. The
    // app-state relay goes to the background merger, then the foreground one.
    explicit PlaceDetectionManager(std::shared_ptr<ContentResolver> contentResolver);
    // The same, with the given application object for the merge task.
    PlaceDetectionManager(std::shared_ptr<ContentResolver> contentResolver, std::shared_ptr<platform::Application> app);

    // Relays the state to the background merger, the foreground merger, then
    // each detection manager in the order added.
    void onAppInForeground() override;
    void onAppInBackground() override;

    // The listener gets the live events of every merge.
    void registerLiveEventListener(std::shared_ptr<LiveEventListener> listener);
    // Forwarded to the foreground merger.
    void registerInProximityInForeground(const AnyInProximityInForegroundDelegate& delegate) override;
    void unregisterInProximityInForeground(const AnyInProximityInForegroundDelegate& delegate) override;
    // Forwarded to the background merger.
    void registerInProximityInBackground(const AnyInProximityInBackgroundDelegate& delegate) override;
    void unregisterInProximityInBackground(const AnyInProximityInBackgroundDelegate& delegate) override;
    // Hands the manager to every health-check register of the facade: there
    // are none, so this has no effect.
    void setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) override;
    // Registers the foreground then the background merger with the detection
    // manager and adds it to the app-state relay. No duplicate check, and no
    // relay of the current state.
    void addDetectionManager(const AnyDetectionManager& detectionManager);
    // Installs the parameters' resolver: the old one (a
    // PlaceContentResolverWithDelegate) drops all its delegates, then the
    // foreground and background mergers register on the new one (when it is a
    // PlaceContentResolverWithDelegate). Null parameters or a null resolver are
    // ignored with a warning.
    void updateParameters(std::shared_ptr<PlaceProximityManagerUpdater> parameters) override;
    // The delegate gets every merged, sorted list.
    void registerPlaceInProximity(const AnyPlaceInProximityDelegate& delegate);

    const std::vector<AnyDetectionManager>& getDetectionManagers() const { return detectionManagers_; }
    const std::vector<std::shared_ptr<AppStateDelegate>>& getAppStateDelegates() const { return appStateDelegates_; }
    const std::vector<std::shared_ptr<ProximityHealthCheckManagerRegister>>& getHealthCheckManagerRegisters() const {
        return healthCheckManagerRegisters_;
    }
    const std::shared_ptr<PlaceProximityMerger>& getPlaceProximityMerger() const { return placeProximityMerger_; }
    const std::shared_ptr<PlaceProximityForegroundMerger>& getPlaceProximityForegroundMerger() const {
        return placeProximityForegroundMerger_;
    }
    const std::shared_ptr<PlaceProximityBackgroundMerger>& getPlaceProximityBackgroundMerger() const {
        return placeProximityBackgroundMerger_;
    }

private:
    const std::shared_ptr<PlaceProximityMerger> placeProximityMerger_;
    const std::shared_ptr<PlaceProximityForegroundMerger> placeProximityForegroundMerger_;
    const std::shared_ptr<PlaceProximityBackgroundMerger> placeProximityBackgroundMerger_;
    std::vector<AnyDetectionManager> detectionManagers_;
    std::vector<std::shared_ptr<AppStateDelegate>> appStateDelegates_;
    std::vector<std::shared_ptr<ProximityHealthCheckManagerRegister>> healthCheckManagerRegisters_;
};

} // namespace orvane

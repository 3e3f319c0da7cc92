#pragma once

#include "OrvaneCommon/ErrorProviderDelegate.hpp"
#include "OrvaneCommon/InProximityInBackgroundDelegate.hpp"
#include "OrvaneCommon/InProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/LocationManagerDelegate.hpp"
#include "OrvaneCommon/PlaceInProximityDelegate.hpp"
#include "host/Account.hpp"
#include "host/Catalogue.hpp"
#include "OrvaneDetection/LiveEventListener.hpp"
#include "platform/Application.hpp"
#include "OrvaneProvider/ResolverDelegate.hpp"
#include "OrvaneProvider/context/ContextDelegate.hpp"
#include "OrvaneProvider/context/model/motion/MotionContext.hpp"

#include <memory>
#include <vector>

namespace host {

// The host's listener of the kit: it registers where a host would (resolver
// delegate, content consumer of both states, live-event listener, listener
// of merged places, error-provider delegate, context listener, location
// delegate) and writes what it hears to the account. Live events are
// enriched as a host would: the application state and the latest motion
// context.
//
// Threads: every callback on the thread that drives the world.
class KitObserver final : public orvane::ResolverDelegate,
                          public orvane::InProximityInForegroundDelegate,
                          public orvane::InProximityInBackgroundDelegate,
                          public orvane::LiveEventListener,
                          public orvane::PlaceInProximityDelegate,
                          public orvane::ErrorProviderDelegate,
                          public orvane::ContextDelegate<orvane::MotionContext>,
                          public orvane::LocationManagerDelegate {
public:
    // REQUIRES: account, catalogue and application are not null. The
    // application object tells its state, for live events.
    KitObserver(std::shared_ptr<Account> account, std::shared_ptr<const Catalogue> catalogue,
                std::shared_ptr<const platform::Application> application);

    // Resolutions.
    void onResolvingInProgress() override;
    void onResolve(const std::shared_ptr<orvane::ResolverInfo>& resolverInfo) override;
    // Contents handed to consumers.
    void proximityContentsInForeground(const std::vector<orvane::PlaceContentPtr>& contents) override;
    void proximityContentsInBackground(const std::vector<orvane::PlaceContentPtr>& contents) override;
    // Live events of each merge.
    void onLiveEvents(const std::vector<orvane::LiveEventPtr>& events) override;
    // Every merged, sorted list.
    void placesInProximity(const std::vector<orvane::PlacePtr>& places) override;
    // Provider failures and held-back calls.
    void onProviderError(const std::string& providerName, int code, const std::string& message,
                         const std::vector<orvane::PlacePtr>& places, const std::string& errorInfo,
                         double requestTime) override;
    // Motion contexts relayed by the global context provider.
    void onContextUpdate(const orvane::AnyContextProvider<orvane::MotionContext>& contextProvider,
                         const std::shared_ptr<orvane::MotionContext>& context, bool isNewState) override;
    // Platform answers that no script line announces.
    void locationManagerMonitoringDidFail(orvane::LocationManager& manager, const platform::RegionPtr& region,
                                          const platform::LocationError& error) override;

    // Last status seen by onResolve, as text ("none" before any).
    const std::string& lastStatus() const { return lastStatus_; }

private:
    void contents(const char* state, const std::vector<orvane::PlaceContentPtr>& contents);
    // Appends the places' labels, or "(none)"; describe() gives them for the
    // JSON form.
    void appendPlaceList(std::string& text, const std::vector<orvane::PlacePtr>& places) const;
    Account::Fields describe(const std::vector<orvane::PlacePtr>& places) const;

    const std::shared_ptr<Account> account_;
    const std::shared_ptr<const Catalogue> catalogue_;
    const std::shared_ptr<const platform::Application> application_;
    std::shared_ptr<orvane::MotionContext> lastContext_;
    std::string lastStatus_ = "none";
};

} // namespace host

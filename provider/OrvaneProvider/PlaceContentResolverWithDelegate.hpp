#pragma once

#include "OrvaneProvider/AnyResolverDelegate.hpp"
#include "OrvaneProvider/PlaceContentResolver.hpp"
#include "OrvaneProvider/ResolverListenerRegister.hpp"

#include <memory>
#include <vector>

namespace orvane {

// The resolver that place detection drives: a PlaceContentResolver that tells
// its delegates about every resolution, and after every provider answer
// resolves the latest places again (same fetch id) and hands the new result to
// every delegate.
//
// For each resolve(): when the result is not a success, has places to fetch
// and no back-off holds, the delegates get onResolvingInProgress(); otherwise
// they get onResolve() with the result at once. Either way before the provider
// is called and before resolve() returns.
//
// Threads: resolve(), the registrations, the answers' re-resolution and the
// resets all run on the resolver's queue (DispatchQueueUtils.userInteractive),
// synchronously, from any thread; a call from work already on that queue (a
// delegate calling back from its callback) runs inline. Delegates are called on
// that queue; each notification walks the delegate list as it was when the
// notification began.
class PlaceContentResolverWithDelegate : public PlaceContentResolver, public ResolverListenerRegister {
public:
    // With a limiter that never holds calls back.
    static std::shared_ptr<PlaceContentResolverWithDelegate> create(std::shared_ptr<Provider> provider);
    // With the given limiter (null: one that never holds calls back).
    static std::shared_ptr<PlaceContentResolverWithDelegate> create(
        std::shared_ptr<Provider> provider, std::shared_ptr<ProviderCallErrorLimiter> providerCallErrorLimiter);

    std::shared_ptr<ResolverInfo> resolve(const std::vector<PlacePtr>& places) override;

    // The base answer, then the re-resolution of the latest places and the
    // notification of the delegates.
    void receiveUpdate(const std::string& fetchId, const std::vector<PlaceContentPtr>& placeContents,
                       const std::vector<PlacePtr>& unresolvedPlaces) override;
    void receiveError(const std::string& fetchId, const std::vector<PlacePtr>& places,
                      const ErrorProviderInfo& errorProviderInfo, const std::string& errorInfo,
                      double requestTime) override;

    // Appends the delegate (no duplicate check).
    void registerResolverDelegate(const AnyResolverDelegate& delegate) override;
    // Removes every registered wrapper equal to the given one.
    void unregisterResolverDelegate(const AnyResolverDelegate& delegate) override;

    // Empties the delegate list.
    void resetDelegates();
    // Empties the delegate list and the cache and resets the limiter; the
    // latest result stays.
    void reset();
    // Empties the cache and resets the limiter: the next resolution asks the
    // provider for every place. The delegates and the latest result stay.
    void forceGeofencesFetch();

    std::vector<AnyResolverDelegate> getResolverDelegates() const;
    // The result of the latest resolve(), or null before the first.
    std::shared_ptr<ResolverInfo> getResolverInfo() const;

protected:
    PlaceContentResolverWithDelegate(std::shared_ptr<Provider> provider,
                                     std::shared_ptr<ProviderCallErrorLimiter> providerCallErrorLimiter);

    // Stores the info as the latest result and tells the delegates.
    virtual void onResolve(const std::shared_ptr<ResolverInfo>& resolverInfo);
    // After an answer: re-resolves the latest places with the latest fetch id
    // and hands the result to the delegates (not stored, no provider call).
    virtual void onReceive();
    virtual void notifyDelegates(const std::shared_ptr<ResolverInfo>& resolverInfo);
    virtual void notifyDelegatesInProgress();

private:
    // Guarded by the resolver's queue.
    std::vector<AnyResolverDelegate> resolverDelegates_;
    std::shared_ptr<ResolverInfo> resolverInfo_;
};

} // namespace orvane

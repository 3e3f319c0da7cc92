#pragma once

#include "OrvaneCommon/AtomicSharedPtr.hpp"
#include "OrvaneCommon/DispatchQueue.hpp"
#include "OrvaneCommon/ErrorProviderDelegate.hpp"
#include "OrvaneCommon/ProviderStatus.hpp"
#include "OrvaneCommon/ProximityHealthCheckManager.hpp"
#include "OrvaneProvider/ContentResolver.hpp"
#include "OrvaneProvider/FetchIdGenerator.hpp"
#include "OrvaneProvider/Provider.hpp"
#include "OrvaneProvider/ProviderCallErrorLimiter.hpp"
#include "OrvaneProvider/Receiver.hpp"
#include "OrvaneProvider/ResolverCache.hpp"
#include "OrvaneProvider/context/ContextDelegate.hpp"
#include "OrvaneProvider/context/model/GlobalContext.hpp"
#include "OrvaneProvider/context/model/motion/MotionContext.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

// Turns places into their contents through the host's provider, with a cache
// of 100 entries valid 600 s each, fetch ids and a back-off after provider
// errors. Each resolution answers from the cache at that moment and asks the
// provider for the places that are new, stale, in error or not yet asked, unless
// the limiter holds calls back; the provider's later answer is seen by the next
// resolution. Provider failures and held-back calls are reported to the
// error-provider delegate and the health-check manager. It listens to motion
// contexts and sends the latest one with every request.
//
// Threads: resolve(), the answers (receiveUpdate, receiveError) and every step
// they take run synchronously on DispatchQueueUtils.userInteractive; any thread
// may call them, and a call made from work already on that queue (a provider
// answering from inside fetchContent, a delegate calling back) runs inline.
// The property setters and onContextUpdate() run on the caller's thread; the
// fields they replace are atomic.
class PlaceContentResolver : public ContentResolver,
                             public Receiver,
                             public ContextDelegate<MotionContext>,
                             public ProximityHealthCheckManagerRegister,
                             public std::enable_shared_from_this<PlaceContentResolver> {
public:
    // With the default back-off limiter on the wall clock.
    static std::shared_ptr<PlaceContentResolver> create(std::shared_ptr<Provider> provider);
    // With the given limiter (null: a limiter that never holds calls back).
    static std::shared_ptr<PlaceContentResolver> create(
        std::shared_ptr<Provider> provider, std::shared_ptr<ProviderCallErrorLimiter> providerCallErrorLimiter);

    ~PlaceContentResolver() override;

    // One resolution: the contents cached for `places`, the overall status,
    // and a provider call for the places to fetch when the limiter allows it
    // (a blocked-call report otherwise). Never fails.
    std::shared_ptr<ResolverInfo> resolve(const std::vector<PlacePtr>& places) override;

    // The provider's successful answer: the contents replace those of their
    // places (valid 600 s), places without content become success with their
    // earlier contents kept; the limiter is freed and error codes 21, 22, 23
    // are cleared. The fetch id is not looked at.
    void receiveUpdate(const std::string& fetchId, const std::vector<PlaceContentPtr>& placeContents,
                       const std::vector<PlacePtr>& unresolvedPlaces) override;
    // The provider's failed answer: the places take the error's status, the
    // error-provider delegate and the health-check manager are told, and the
    // limiter counts the error unless it is a network error.
    void receiveError(const std::string& fetchId, const std::vector<PlacePtr>& places,
                      const ErrorProviderInfo& errorProviderInfo, const std::string& errorInfo,
                      double requestTime) override;

    // Stores the manager and registers with it under health-check type 2.
    void setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) override;
    std::shared_ptr<ProximityHealthCheckManager> getProximityHealthCheckManager() const;

    // The context sent to the provider becomes a GlobalContext holding
    // `context`; the provider and the flag are ignored.
    void onContextUpdate(const AnyContextProvider<MotionContext>& contextProvider,
                         const std::shared_ptr<MotionContext>& context, bool isNewState) override;

    // The status of the latest provider answer (inProgress before any).
    ProviderStatus getLastResolveStatus() const { return lastResolveStatus_.load(); }
    void setLastResolveStatus(ProviderStatus status) { lastResolveStatus_.store(status); }

    std::shared_ptr<ErrorProviderDelegate> getErrorProviderDelegate() const { return errorProviderDelegate_.load(); }
    // Null clears it.
    void setErrorProviderDelegate(std::shared_ptr<ErrorProviderDelegate> delegate) {
        errorProviderDelegate_.store(std::move(delegate));
    }

    // Never null.
    std::shared_ptr<GlobalContext> getContext() const { return context_.load(); }
    // Null is taken as a context without motion.
    void setContext(std::shared_ptr<GlobalContext> context);

    // When on, every received content is stored with fakeMultiZoneCount - 1
    // copies made by duplicate(). Takes effect on the next answer.
    void enableFakeMultiZone(bool enable) { enableFakeMultiZone_.store(enable); }
    void setfakeMultiZoneCount(std::int64_t count) { fakeMultiZoneCount_.store(count); }
    bool isFakeMultiZoneEnabled() const { return enableFakeMultiZone_.load(); }
    std::int64_t getFakeMultiZoneCount() const { return fakeMultiZoneCount_.load(); }

    // The steps of a resolution. Each runs on the resolver's queue (inline
    // when the caller is already there).
    //
    // Builds the result from the cache and marks the places to fetch; with a
    // fetch id given (a re-resolution after an answer) it takes no new id and
    // marks no entry as asked.
    virtual std::shared_ptr<ResolverInfo> doResolution(const std::vector<PlacePtr>& places,
                                                       const std::optional<std::string>& fetchId);
    // Calls the provider for the info's places when there are any and no
    // back-off holds; reports a held-back call to the error-provider delegate.
    virtual void fetchContentForPlaces(const std::shared_ptr<ResolverInfo>& resolverInfo);
    // Sets the status the entry counts as in a resolution, from its own status,
    // its previous one and the latest answer's status.
    virtual void updatePreviousCacheStatus(PlaceCacheInfo& placeCacheInfo);
    // The first error status; else inProgress if any; else success.
    virtual ProviderStatus determineResolveStatus(const std::vector<ProviderStatus>& resolveStatusList);

    // For tests: the cache itself (its name and limits, and a way to drop an
    // entry as the platform's cache may do on its own).
    ResolverCache& cacheForTesting() { return cache_; }

protected:
    PlaceContentResolver(std::shared_ptr<Provider> provider,
                         std::shared_ptr<ProviderCallErrorLimiter> providerCallErrorLimiter);

    // Names the cache "com.tandrel.provider.cache.resolver", count limit 100,
    // total cost limit 100, entries with discarded content not evicted.
    void configureCache();

    // Groups contents by place id, in order of first appearance, with the
    // fake multi-zone copies after each content.
    virtual std::vector<std::pair<std::string, std::vector<PlaceContentPtr>>> sort(
        const std::vector<PlaceContentPtr>& placeContents);
    virtual void receivePlaceContents(const std::vector<PlaceContentPtr>& placeContents);
    virtual void receiveUnresolvedPlaces(const std::vector<PlacePtr>& unresolvedPlaces);

    const std::shared_ptr<DispatchQueue>& synchroQueue() const { return synchroQueue_; }
    // Both run on the resolver's queue.
    void clearCache() { cache_.removeAllObjects(); }
    ProviderCallErrorLimiter& providerCallErrorLimiter() { return *providerCallErrorLimiter_; }

private:
    const std::shared_ptr<Provider> provider_;
    ResolverCache cache_;
    AtomicSharedPtr<ProximityHealthCheckManager> proximityHealthCheckManager_;
    std::atomic<ProviderStatus> lastResolveStatus_{ProviderStatus::inProgress};
    // Guarded by synchroQueue_.
    const std::shared_ptr<ProviderCallErrorLimiter> providerCallErrorLimiter_;
    const std::shared_ptr<DispatchQueue> synchroQueue_;
    FetchIdGenerator fetchIdGenerator_;
    AtomicSharedPtr<ErrorProviderDelegate> errorProviderDelegate_;
    AtomicSharedPtr<GlobalContext> context_;
    std::atomic<bool> enableFakeMultiZone_{false};
    std::atomic<std::int64_t> fakeMultiZoneCount_{0};
};

} // namespace orvane

/*
 * Wraps the base resolver so that every resolution and every provider answer is reported to the
 * registered delegates. resolve() runs on the resolver's queue in a fixed order: resolve, store
 * the result and notify through onResolve, then ask the provider through fetchContentForPlaces. A
 * provider answer first goes through the base handling, then onReceive re-resolves the stored
 * latest places under their fetch id and notifies again without storing the result. The delegate
 * list and the latest info are only read or written inside queue work.
 */
#include "OrvaneProvider/PlaceContentResolverWithDelegate.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneProvider/ProviderCallErrorLimiterEmpty.hpp"

#include <algorithm>

namespace orvane {
namespace {

// Source tag attached to every log line written from this file.
constexpr const char* kLogSource = "provider/OrvaneProvider/PlaceContentResolverWithDelegate";

template <LogItemsBuilder Build>
void debugLine(Build&& build, const char* function, int line) {
    GlobalLogger::shared().debug(std::forward<Build>(build), kLogSource, function, line);
}

} // namespace

std::shared_ptr<PlaceContentResolverWithDelegate> PlaceContentResolverWithDelegate::create(
    std::shared_ptr<Provider> provider) {
    // The empty limiter always reports a waiting time of 0, so no back-off ever applies to this
    // resolver.
    return create(std::move(provider), std::make_shared<ProviderCallErrorLimiterEmpty>());
}

std::shared_ptr<PlaceContentResolverWithDelegate> PlaceContentResolverWithDelegate::create(
    std::shared_ptr<Provider> provider, std::shared_ptr<ProviderCallErrorLimiter> providerCallErrorLimiter) {
    // The constructor is protected, which std::make_shared cannot reach, so the object is built
    // with new and adopted by a shared_ptr.
    return std::shared_ptr<PlaceContentResolverWithDelegate>(
        new PlaceContentResolverWithDelegate(std::move(provider), std::move(providerCallErrorLimiter)));
}

PlaceContentResolverWithDelegate::PlaceContentResolverWithDelegate(
    std::shared_ptr<Provider> provider, std::shared_ptr<ProviderCallErrorLimiter> providerCallErrorLimiter)
    : PlaceContentResolver(std::move(provider), std::move(providerCallErrorLimiter)) {}

std::shared_ptr<ResolverInfo> PlaceContentResolverWithDelegate::resolve(const std::vector<PlacePtr>& places) {
    debugLine([] { return LogItems{"PlaceContentResolverWithDelegate resolve"}; }, "resolve(places:)", __LINE__);
    // Capturing by reference is fine because syncResult runs the work before returning. onResolve
    // must come before the fetch: a provider that answers inline reaches onReceive, which reads
    // resolverInfo_, so with the fetch first it would find the previous info or none.
    return synchroQueue()->syncResult([&] {
        // No fetch id here, unlike onReceive, which passes the stored one.
        auto info = doResolution(places, std::nullopt);
        onResolve(info);
        fetchContentForPlaces(info);
        return info;
    });
}

void PlaceContentResolverWithDelegate::receiveUpdate(const std::string& fetchId,
                                                     const std::vector<PlaceContentPtr>& placeContents,
                                                     const std::vector<PlacePtr>& unresolvedPlaces) {
    // The base handling runs first, so the re-resolution in onReceive sees whatever state the
    // answer left.
    PlaceContentResolver::receiveUpdate(fetchId, placeContents, unresolvedPlaces);
    onReceive();
}

void PlaceContentResolverWithDelegate::receiveError(const std::string& fetchId, const std::vector<PlacePtr>& places,
                                                    const ErrorProviderInfo& errorProviderInfo,
                                                    const std::string& errorInfo, double requestTime) {
    PlaceContentResolver::receiveError(fetchId, places, errorProviderInfo, errorInfo, requestTime);
    // Errors also trigger a re-resolution, so delegates hear about a failed fetch too.
    onReceive();
}

void PlaceContentResolverWithDelegate::registerResolverDelegate(const AnyResolverDelegate& delegate) {
    // No duplicate check: a delegate registered twice is notified twice per event.
    synchroQueue()->sync([&] { resolverDelegates_.push_back(delegate); });
}

void PlaceContentResolverWithDelegate::unregisterResolverDelegate(const AnyResolverDelegate& delegate) {
    // std::erase removes every equal element, so one call undoes any number of registrations.
    synchroQueue()->sync([&] { std::erase(resolverDelegates_, delegate); });
}

void PlaceContentResolverWithDelegate::onResolve(const std::shared_ptr<ResolverInfo>& resolverInfo) {
    debugLine([] { return LogItems{"PlaceContentResolverWithDelegate onResolve"}; }, "onResolve(resolverInfo:)",
              __LINE__);
    // A null info is neither stored nor announced.
    if (!resolverInfo) return;
    resolverInfo_ = resolverInfo;
    const auto& fetchData = resolverInfo->getFetchData();
    // Example: a non-success result with 3 places to fetch and 0 seconds remaining yields
    // onResolvingInProgress; the same result with 12 seconds remaining goes to onResolve at once,
    // still not a success.
    const bool fetching = fetchData && !fetchData->getPlaces().empty() &&
                          resolverInfo->getTimeRemainingBeforeCallingProvider() <= 0;
    // A success always goes straight to onResolve, even when a fetch is also about to happen.
    if (resolverInfo->getStatus() != ProviderStatus::success && fetching) {
        notifyDelegatesInProgress();
    } else {
        notifyDelegates(resolverInfo);
    }
}

void PlaceContentResolverWithDelegate::onReceive() {
    debugLine([] { return LogItems{"PlaceContentResolverWithDelegate onReceive"}; }, "onReceive()", __LINE__);
    // Answers arrive on any thread; the queue hop serializes access to resolverInfo_ and the
    // delegate list.
    synchroQueue()->sync([&] {
        // An answer that comes before any resolve() has no places to re-resolve and is dropped
        // after the warning.
        if (!resolverInfo_) {
            GlobalLogger::shared().warning(
                [] { return LogItems{"No resolver info has been found to notify the delegates about the content"}; },
                kLogSource, "onReceive()", __LINE__);
            return;
        }
        // The fetch id falls back to an empty string when there is no fetch data. The new info is
        // only handed out, so resolverInfo_ still points at the resolve() result.
        const auto latest = resolverInfo_;
        const auto& fetchData = latest->getFetchData();
        auto info = doResolution(latest->getAllDetectedPlaces(), fetchData ? fetchData->getId() : std::string());
        notifyDelegates(info);
    });
}

void PlaceContentResolverWithDelegate::notifyDelegates(const std::shared_ptr<ResolverInfo>& resolverInfo) {
    debugLine([] { return LogItems{"PlaceContentResolverWithDelegate notifyDelegates"}; },
              "notifyDelegates(resolverInfo:)", __LINE__);
    // Iterating a copy keeps the loop valid when a delegate registers or unregisters from inside
    // its callback, which runs inline on the same queue.
    const auto delegates = resolverDelegates_;
    for (auto delegate : delegates) delegate.onResolve(resolverInfo);
}

void PlaceContentResolverWithDelegate::notifyDelegatesInProgress() {
    debugLine([] { return LogItems{"PlaceContentResolverWithDelegate notifyDelegatesInProgress"}; },
              "notifyDelegatesInProgress()", __LINE__);
    const auto delegates = resolverDelegates_;
    // Same copy-before-iterating rule as notifyDelegates.
    for (auto delegate : delegates) delegate.onResolvingInProgress();
}

void PlaceContentResolverWithDelegate::resetDelegates() {
    synchroQueue()->sync([&] { resolverDelegates_.clear(); });
}

void PlaceContentResolverWithDelegate::reset() {
    // resolverInfo_ is kept, so an answer that arrives after the reset is still re-resolved and
    // sent to delegates registered afterwards.
    synchroQueue()->sync([&] {
        resolverDelegates_.clear();
        clearCache();
        providerCallErrorLimiter().reset();
    });
}

void PlaceContentResolverWithDelegate::forceGeofencesFetch() {
    // Both steps share one queue hop, so no resolution can run between the cache clear and the
    // limiter reset.
    synchroQueue()->sync([&] {
        clearCache();
        providerCallErrorLimiter().reset();
    });
}

std::vector<AnyResolverDelegate> PlaceContentResolverWithDelegate::getResolverDelegates() const {
    // Returns a copy taken on the queue; later registrations do not change it.
    return synchroQueue()->syncResult([&] { return resolverDelegates_; });
}

std::shared_ptr<ResolverInfo> PlaceContentResolverWithDelegate::getResolverInfo() const {
    return synchroQueue()->syncResult([&] { return resolverInfo_; });
}

} // namespace orvane

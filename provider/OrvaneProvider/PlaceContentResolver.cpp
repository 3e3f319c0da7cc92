/*
 * Resolves places to contents through a cache. resolve() first runs doResolution, which answers
 * from cache entries and picks the places to fetch, then fetchContentForPlaces, which calls the
 * provider or reports a held-back call. The provider answers through receiveUpdate or
 * receiveError, which rewrite entries and lastResolveStatus_, so fresh contents only show up on a
 * later resolution. Each entry's fetchRequested flag and previous status link requests to answers,
 * and the limiter's waiting time gates every call.
 */
#include "OrvaneProvider/PlaceContentResolver.hpp"

#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "OrvaneCommon/TimeProviderRelative.hpp"
#include "OrvaneProvider/PlaceUpdater.hpp"
#include "OrvaneProvider/ProviderCallErrorLimiterDefault.hpp"
#include "OrvaneProvider/ProviderCallErrorLimiterEmpty.hpp"

#include <unordered_map>
#include <unordered_set>

namespace orvane {
namespace {

constexpr const char* kLogSource = "provider/OrvaneProvider/PlaceContentResolver";
constexpr const char* providerName = "placeProvider";
constexpr int blockedCallCode = -2;
constexpr int healthCheckType = 2;

template <LogItemsBuilder Build>
void debug(Build&& build, const char* function, int line) {
    GlobalLogger::shared().debug(std::forward<Build>(build), kLogSource, function, line);
}

// Only these three statuses count as errors; determineResolveStatus returns the first one it
// finds, while inProgress and success never end its scan early.
bool isError(ProviderStatus status) {
    return status == ProviderStatus::networkError || status == ProviderStatus::backendError ||
           status == ProviderStatus::dbError;
}

} // namespace

std::shared_ptr<PlaceContentResolver> PlaceContentResolver::create(std::shared_ptr<Provider> provider) {
    return create(std::move(provider), std::make_shared<ProviderCallErrorLimiterDefault>());
}

// Instances are only made through shared_ptr so that weak_from_this() in fetchContentForPlaces can
// lock; a resolver owned any other way would never reach the provider.
std::shared_ptr<PlaceContentResolver> PlaceContentResolver::create(
    std::shared_ptr<Provider> provider, std::shared_ptr<ProviderCallErrorLimiter> providerCallErrorLimiter) {
    return std::shared_ptr<PlaceContentResolver>(
        new PlaceContentResolver(std::move(provider), std::move(providerCallErrorLimiter)));
}

PlaceContentResolver::PlaceContentResolver(std::shared_ptr<Provider> provider,
                                           std::shared_ptr<ProviderCallErrorLimiter> providerCallErrorLimiter)
    : provider_(std::move(provider)),
      providerCallErrorLimiter_(providerCallErrorLimiter ? std::move(providerCallErrorLimiter)
                                                         : std::make_shared<ProviderCallErrorLimiterEmpty>()),
      synchroQueue_(DispatchQueueUtils::userInteractive()),
      fetchIdGenerator_(std::make_shared<TimeProviderRelative>()),
      context_(std::make_shared<GlobalContext>()) {
    configureCache();
}

PlaceContentResolver::~PlaceContentResolver() = default;

void PlaceContentResolver::configureCache() {
    cache_.setName("com.tandrel.provider.cache.resolver");
    cache_.setCountLimit(100);
    cache_.setTotalCostLimit(100);
    cache_.setEvictsObjectsWithDiscardedContent(false);
}

// Both steps share one syncResult block, so no other resolve or answer can change the cache
// between building the info and calling the provider. Passing nullopt makes doResolution take a
// new id and mark the entries it lists as asked.
std::shared_ptr<ResolverInfo> PlaceContentResolver::resolve(const std::vector<PlacePtr>& places) {
    debug([] { return LogItems{"PlaceContentResolver resolve"}; }, "resolve(places:)", __LINE__);
    return synchroQueue_->syncResult([&] {
        auto info = doResolution(places, std::nullopt);
        fetchContentForPlaces(info);
        return info;
    });
}

std::shared_ptr<ResolverInfo> PlaceContentResolver::doResolution(const std::vector<PlacePtr>& places,
                                                                 const std::optional<std::string>& fetchId) {
    return synchroQueue_->syncResult([&] {
        debug([] { return LogItems{"PlaceContentResolver doResolution"}; }, "doResolution(places:fetchId:)", __LINE__);
        // Read once: the same value decides whether stale entries are listed and travels in the
        // result, where fetchContentForPlaces uses it to choose between calling and reporting a
        // block.
        const double wait = providerCallErrorLimiter_->getWaitingTime();
        // Only a resolution that was given no fetch id hands its places to the
        // provider (fetchContentForPlaces), and only when no back-off holds.
        const bool providerWillBeAsked = wait <= 0 && !fetchId;

        std::vector<PlacePtr> placesToFetch;
        std::vector<ProviderStatus> statuses;
        std::vector<PlacePtr> unresolvedPlaces;
        std::vector<PlaceContentPtr> contents;
        std::unordered_set<std::string> uniqIds;
        // Entries made by this resolution: a place listed twice is fetched once.
        std::unordered_set<const PlaceCacheInfo*> madeHere;
        statuses.reserve(places.size());
        uniqIds.reserve(places.size());

        for (const auto& place : places) {
            // Null places are skipped here, yet they are still echoed in the result's places,
            // since the input vector is passed through unchanged.
            if (!place) continue;
            const std::string key = place->getId();
            auto entry = cache_.object(key);
            // No entry (first sighting or evicted): a fresh entry is stored and the place is
            // listed for fetch even under back-off, where the result's wait then stops the
            // provider call. Its status is the new entry's default.
            if (!entry) {
                entry = std::make_shared<PlaceCacheInfo>();
                entry->setFetchRequested(providerWillBeAsked);
                madeHere.insert(entry.get());
                cache_.setObject(key, entry);
                placesToFetch.push_back(place);
                statuses.push_back(entry->getLastResolveStatus());
                continue;
            }

            // A copy: a content's update(place:) may call back into the resolver.
            const std::vector<PlaceContentPtr> entryContents = entry->getPlaceContent();
            for (const auto& content : entryContents) {
                if (!content) continue;
                // Updaters are refreshed with the current place on every resolution, once per
                // listing and before deduplication.
                if (auto updater = std::dynamic_pointer_cast<PlaceUpdater>(content)) updater->update(place);
                if (uniqIds.insert(content->getUniqId()).second) contents.push_back(content);
            }

            const ProviderStatus status = entry->getLastResolveStatus();
            // A successful entry with no contents is reported as unresolved rather than dropped.
            if (entryContents.empty() && status == ProviderStatus::success) unresolvedPlaces.push_back(place);

            // An entry is pending only when the provider was actually asked for
            // it; one that was never asked is listed like a stale entry.
            const bool pending = status == ProviderStatus::inProgress &&
                                 (entry->isFetchRequested() || madeHere.count(entry.get()) > 0);
            // An entry is fresh only while it is successful and not due for update; an entry in
            // error is never valid, so it is refetched once the wait is over.
            const bool valid = status == ProviderStatus::success && !entry->isTimeToUpdate();
            // Runs before the marking below, so the previous status is derived from the entry's
            // status as found, not from the inProgress it may be set to next.
            updatePreviousCacheStatus(*entry);
            // Example with no fetch id and wait 0: an expired success entry is neither pending nor
            // valid, so it is listed and marked inProgress and asked. A second resolve before the
            // answer finds it pending and skips it.
            if (!pending && !valid && wait <= 0) {
                placesToFetch.push_back(place);
                if (!fetchId) {
                    entry->setLastResolveStatus(ProviderStatus::inProgress);
                    entry->setFetchRequested(true);
                }
            }
            statuses.push_back(entry->getPreviousResolveStatus());
        }

        // A new id is drawn on every call without a fetch id, even when nothing is listed to
        // fetch.
        const std::string id = fetchId ? *fetchId : fetchIdGenerator_.generateId();
        auto fetchData = std::make_shared<FetchData>(id, std::move(placesToFetch), context_.load());
        const ProviderStatus status = determineResolveStatus(statuses);
        return std::make_shared<ResolverInfo>(places, std::move(contents), std::move(unresolvedPlaces),
                                              std::move(fetchData), status, wait);
    });
}

void PlaceContentResolver::updatePreviousCacheStatus(PlaceCacheInfo& placeCacheInfo) {
    debug([] { return LogItems{"PlaceContentResolver updatePreviousCacheStatus"}; },
          "updatePreviousCacheStatus(placeCacheInfo:)", __LINE__);
    const ProviderStatus own = placeCacheInfo.getLastResolveStatus();
    const ProviderStatus previous = placeCacheInfo.getPreviousResolveStatus();
    const ProviderStatus latestAnswer = lastResolveStatus_.load();

    // With L as the latest answer's status: an own status equal to L wins; own success gives
    // success; own inProgress gives inProgress unless previous is L or success, which it keeps;
    // any other own status gives inProgress.
    ProviderStatus updated = previous;
    if (own == latestAnswer) {
        updated = own;
    } else if (own == ProviderStatus::success) {
        updated = ProviderStatus::success;
    } else if (own == ProviderStatus::inProgress) {
        if (previous != latestAnswer && previous != ProviderStatus::success) updated = ProviderStatus::inProgress;
    } else {
        updated = ProviderStatus::inProgress;
    }
    placeCacheInfo.setPreviousResolveStatus(updated);
}

// Order decides among errors: [inProgress, dbError, networkError] gives dbError, and an empty list
// gives success.
ProviderStatus PlaceContentResolver::determineResolveStatus(const std::vector<ProviderStatus>& resolveStatusList) {
    bool inProgress = false;
    for (const auto status : resolveStatusList) {
        if (isError(status)) return status;
        if (status == ProviderStatus::inProgress) inProgress = true;
    }
    return inProgress ? ProviderStatus::inProgress : ProviderStatus::success;
}

void PlaceContentResolver::fetchContentForPlaces(const std::shared_ptr<ResolverInfo>& resolverInfo) {
    if (!resolverInfo) return;
    synchroQueue_->sync([&] {
        debug([] { return LogItems{"PlaceContentResolver fetchContentForPlaces"}; },
              "fetchContentForPlaces(resolverInfo:)", __LINE__);
        const auto& fetchData = resolverInfo->getFetchData();
        const std::vector<PlacePtr> noPlaces;
        const auto& places = fetchData ? fetchData->getPlaces() : noPlaces;
        const double wait = resolverInfo->getTimeRemainingBeforeCallingProvider();

        // There are three outcomes: places and no wait call the provider; any positive wait
        // reports the block, even with no places; no places and no wait do nothing.
        if (!places.empty() && wait <= 0) {
            // lock() yields null when the resolver is not owned by a shared_ptr or is being
            // destroyed; the provider is then not called and nothing is reported.
            auto self = weak_from_this().lock();
            if (provider_ && self) provider_->fetchContent(fetchData->getId(), places, context_.load(), self);
        } else if (wait > 0) {
            if (auto delegate = errorProviderDelegate_.load()) {
                delegate->onProviderError(providerName, blockedCallCode,
                                          "block by the providerCallLimiter - has to wait " +
                                              NumberUtils::doubleText(wait),
                                          places, "", -1.0);
            }
        }
    });
}

void PlaceContentResolver::receiveUpdate(const std::string& /*fetchId*/,
                                         const std::vector<PlaceContentPtr>& placeContents,
                                         const std::vector<PlacePtr>& unresolvedPlaces) {
    debug([] { return LogItems{"PlaceContentResolver receiveUpdate"}; },
          "receiveUpdate(fetchId:placeContents:unresolvedPlaces:)", __LINE__);
    synchroQueue_->sync([&] {
        // The success stored here lets updatePreviousCacheStatus turn older error entries into
        // inProgress on the next resolution.
        lastResolveStatus_.store(ProviderStatus::success);
        providerCallErrorLimiter_->addSuccess();
        if (auto manager = proximityHealthCheckManager_.load()) {
            manager->removeErrors({getErrorCode(ProviderStatus::networkError),
                                   getErrorCode(ProviderStatus::backendError), getErrorCode(ProviderStatus::dbError)});
        }
        // Contents come first, then unresolved places. The second pass leaves contents alone, so a
        // place listed in both keeps the new contents.
        receivePlaceContents(placeContents);
        receiveUnresolvedPlaces(unresolvedPlaces);
    });
}

std::vector<std::pair<std::string, std::vector<PlaceContentPtr>>> PlaceContentResolver::sort(
    const std::vector<PlaceContentPtr>& placeContents) {
    debug([] { return LogItems{"clean Cache"}; }, "sort(_:)", __LINE__);
    std::vector<std::pair<std::string, std::vector<PlaceContentPtr>>> groups;
    std::unordered_map<std::string, std::size_t> groupOf;
    const bool multiply = enableFakeMultiZone_.load();
    const std::int64_t count = fakeMultiZoneCount_.load();

    for (const auto& content : placeContents) {
        if (!content) continue;
        const std::string placeId = content->getPlaceId();
        // groupOf maps a place id to its index in groups; emplace returns the existing index for a
        // repeated id, which keeps first-appearance order.
        auto [found, added] = groupOf.emplace(placeId, groups.size());
        if (added) groups.emplace_back(placeId, std::vector<PlaceContentPtr>{});
        auto& list = groups[found->second].second;
        list.push_back(content);
        if (!multiply) continue;
        // Example: a count of 3 gives the original and two duplicates; a count of 0 or 1 adds
        // none, and a null duplicate is dropped.
        for (std::int64_t copy = 2; copy <= count; ++copy) {
            auto duplicate = content->duplicate();
            if (!duplicate) continue;
            debug([&] { return LogItems{"campaignID" + content->getUniqId()}; }, "sort(_:)", __LINE__);
            list.push_back(std::move(duplicate));
        }
    }
    return groups;
}

void PlaceContentResolver::receivePlaceContents(const std::vector<PlaceContentPtr>& placeContents) {
    auto groups = sort(placeContents);
    debug([] { return LogItems{"PlaceContentResolver receivePlaceContents"}; }, "receivePlaceContents(placeContents:)",
          __LINE__);
    for (auto& [placeId, contents] : groups) {
        // An entry evicted since the request is recreated, so answers for places no longer cached
        // are still stored.
        auto entry = cache_.object(placeId);
        if (!entry) entry = std::make_shared<PlaceCacheInfo>();
        // Contents are replaced wholesale for each place; places absent from the answer keep their
        // entries unchanged.
        entry->replaceContent(std::move(contents));
        entry->setLastResolveStatus(ProviderStatus::success);
        // Clearing the flag ends the pending state, so the next resolution judges the entry by
        // status and expiry again.
        entry->setFetchRequested(false);
        cache_.setObject(placeId, entry);
    }
}

void PlaceContentResolver::receiveUnresolvedPlaces(const std::vector<PlacePtr>& unresolvedPlaces) {
    debug([] { return LogItems{"PlaceContentResolver receiveUnresolvedPlaces"}; },
          "receiveUnresolvedPlaces(unresolvedPlaces:)", __LINE__);
    for (const auto& place : unresolvedPlaces) {
        if (!place) continue;
        const std::string key = place->getId();
        auto entry = cache_.object(key);
        if (!entry) entry = std::make_shared<PlaceCacheInfo>();
        // Only the update time, status and flag change. Earlier contents stay, and a place without
        // cached contents is then listed as unresolved by doResolution.
        entry->updateNextUpdateTime();
        entry->setLastResolveStatus(ProviderStatus::success);
        entry->setFetchRequested(false);
        cache_.setObject(key, entry);
    }
}

void PlaceContentResolver::receiveError(const std::string& /*fetchId*/, const std::vector<PlacePtr>& places,
                                        const ErrorProviderInfo& errorProviderInfo, const std::string& errorInfo,
                                        double requestTime) {
    synchroQueue_->sync([&] {
        const ProviderStatus status = errorProviderInfo.status;
        // Stored first so that updatePreviousCacheStatus compares entries against this error on
        // the next resolution.
        lastResolveStatus_.store(status);
        debug(
            [&] {
                return LogItems{"resolveStatus ", toString(status), " - message: ", errorProviderInfo.message};
            },
            "receiveError(fetchId:places:errorProviderInfo:errorInfo:requestTime:)", __LINE__);
        if (auto delegate = errorProviderDelegate_.load()) {
            delegate->onProviderError(providerName, errorProviderInfo.code, errorProviderInfo.message, places,
                                      errorInfo, requestTime);
        }
        // Network errors are reported but do not count toward the limiter's back-off.
        if (status != ProviderStatus::networkError) providerCallErrorLimiter_->addError();
        if (auto manager = proximityHealthCheckManager_.load()) {
            manager->addError(getErrorCode(status), errorProviderInfo.message);
        }
        // Each listed place takes the error status with fetchRequested cleared. It is then neither
        // pending nor valid, so the first resolution after the wait ends refetches it.
        for (const auto& place : places) {
            if (!place) continue;
            const std::string key = place->getId();
            auto entry = cache_.object(key);
            if (!entry) entry = std::make_shared<PlaceCacheInfo>();
            entry->setLastResolveStatus(status);
            entry->setFetchRequested(false);
            cache_.setObject(key, entry);
        }
    });
}

void PlaceContentResolver::setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) {
    proximityHealthCheckManager_.store(manager);
    if (manager) manager->registerHealthCheck(healthCheckType);
}

std::shared_ptr<ProximityHealthCheckManager> PlaceContentResolver::getProximityHealthCheckManager() const {
    return proximityHealthCheckManager_.load();
}

void PlaceContentResolver::onContextUpdate(const AnyContextProvider<MotionContext>& /*contextProvider*/,
                                           const std::shared_ptr<MotionContext>& context, bool /*isNewState*/) {
    // Each update replaces the whole context; earlier motion state is not merged.
    context_.store(std::make_shared<GlobalContext>(context));
}

void PlaceContentResolver::setContext(std::shared_ptr<GlobalContext> context) {
    context_.store(context ? std::move(context) : std::make_shared<GlobalContext>());
}

} // namespace orvane

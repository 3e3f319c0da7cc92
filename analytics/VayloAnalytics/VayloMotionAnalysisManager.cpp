#include "VayloAnalytics/VayloMotionAnalysisManager.hpp"

#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "OrvaneProvider/context/model/motion/MotionProba.hpp"
#include "VayloConnection/VayloInitializer.hpp"
#include "platform/Application.hpp"
#include "platform/Platform.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

namespace vaylo {
namespace {

constexpr const char* kLogSource = "analytics/VayloAnalytics/VayloMotionAnalysisManager";
constexpr const char* kCloseFunction = "closeCurrentLog(lastMotionAnalysis:logId:)";
constexpr double kEarthRadiusMetres = 6371008.8;

// later - earlier > limit, without overflow for any 64-bit values.
bool exceeds(std::int64_t later, std::int64_t earlier, std::int64_t limit) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(later, earlier, &difference)) return later > earlier;
    return difference > limit;
}

// later - earlier < limit, without overflow for any 64-bit values.
bool isLess(std::int64_t later, std::int64_t earlier, std::int64_t limit) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(later, earlier, &difference)) return later < earlier;
    return difference < limit;
}

std::string text(std::int64_t value) {
    return std::to_string(value);
}

} // namespace

double VayloMotionAnalysisManager::haversineDistance(double fromLat, double fromLng, double toLat, double toLng) {
    constexpr double radians = std::numbers::pi / 180.0;
    const double phi1 = fromLat * radians;
    const double phi2 = toLat * radians;
    const double dPhi = (toLat - fromLat) * radians;
    const double dLambda = (toLng - fromLng) * radians;
    const double sinPhi = std::sin(dPhi / 2);
    const double sinLambda = std::sin(dLambda / 2);
    const double a = sinPhi * sinPhi + std::cos(phi1) * std::cos(phi2) * sinLambda * sinLambda;
    return 2 * kEarthRadiusMetres * std::asin(std::sqrt(std::fmin(1.0, a)));
}

std::shared_ptr<VayloMotionAnalysisManager> VayloMotionAnalysisManager::create(
    std::shared_ptr<orvane::MotionContextProvider> motionProvider, std::shared_ptr<AnalyticsManager> analyticsManager,
    std::shared_ptr<platform::KeyValueStore> userDefaults, DistanceFunction distance) {
    return std::shared_ptr<VayloMotionAnalysisManager>(new VayloMotionAnalysisManager(
        std::move(motionProvider), std::move(analyticsManager), std::move(userDefaults), std::move(distance)));
}

VayloMotionAnalysisManager::VayloMotionAnalysisManager(std::shared_ptr<orvane::MotionContextProvider> motionProvider,
                                                       std::shared_ptr<AnalyticsManager> analyticsManager,
                                                       std::shared_ptr<platform::KeyValueStore> userDefaults,
                                                       DistanceFunction distance)
    : motionProvider_(std::move(motionProvider)),
      asyncQueue_(orvane::DispatchQueueUtils::userInitiated()),
      logGenerator_(std::move(analyticsManager)),
      userDefaults_(std::move(userDefaults)),
      distance_(distance ? std::move(distance) : DistanceFunction(haversineDistance)),
      bgTaskMotionAnalysis_(platform::services()->application, backgroundTaskName, nullptr, 0.0),
      motionAnalysisParameter_(std::make_shared<MotionAnalysisParameter>()) {
    if (userDefaults_) {
        if (const auto stored = userDefaults_->get(sizeKey)) {
            if (const auto* size = std::get_if<std::int64_t>(&*stored)) {
                lastSize_.store(*size);
            } else if (const auto* number = std::get_if<double>(&*stored)) {
                lastSize_.store(orvane::NumberUtils::truncatedInt64(*number).value_or(0));
            }
        }
    }
}

VayloMotionAnalysisManager::~VayloMotionAnalysisManager() = default;

// Entry points.

void VayloMotionAnalysisManager::saveAndProcessLocation(const std::shared_ptr<MotionAnalysisLocation>& location) {
    asyncQueue_->sync([&] {
        if (!parametersHaveBeenUpdated_.load() || !optinAccepted()) return;
        const auto token = beginBackgroundTask("saveAndProcessLocation(location:)");
        processLocationOnQueue(location);
    });
}

void VayloMotionAnalysisManager::processLocation(const std::shared_ptr<MotionAnalysisLocation>& location) {
    asyncQueue_->sync([&] { processLocationOnQueue(location); });
}

void VayloMotionAnalysisManager::enrich(const std::shared_ptr<AppState>& appstate) {
    if (!appstate) return;
    asyncQueue_->sync([&] {
        if (!parametersHaveBeenUpdated_.load() || !optinAccepted()) return;
        appStateDao_.saveAppState(*appstate);
        processAfterEnrichOnQueue(appstate->getStartTs(), appstate->getEndTs(), true);
    });
}

void VayloMotionAnalysisManager::enrich(const std::shared_ptr<NearbyPlace>& nearbyplace) {
    if (!nearbyplace) return;
    std::weak_ptr<VayloMotionAnalysisManager> weak = weak_from_this();
    asyncQueue_->async([weak, nearbyplace] {
        auto self = weak.lock();
        if (!self || !self->parametersHaveBeenUpdated_.load() || !self->optinAccepted()) return;
        if (nearbyplace->getEndTs() < nearbyplace->getStartTs()) return;
        if (const auto refusal = nearbyplace->refusal()) {
            orvane::GlobalLogger::shared().warning(
                [&] {
                    return orvane::LogItems{"nearby place ", nearbyplace->getPlaceId(), " refused: ", *refusal};
                },
                kLogSource, "enrich(nearbyplace:)", __LINE__);
            return;
        }
        self->nearbyPlaceDao_.saveNearbyPlace(*nearbyplace);
        self->processAfterEnrichOnQueue(nearbyplace->getStartTs(), nearbyplace->getEndTs(), false);
    });
}

void VayloMotionAnalysisManager::processAfterEnrich(std::int64_t startTs, std::int64_t endTs, bool isUnlocated) {
    asyncQueue_->sync([&] { processAfterEnrichOnQueue(startTs, endTs, isUnlocated); });
}

void VayloMotionAnalysisManager::updateParameters(std::shared_ptr<const MotionAnalysisParameter> parameters) {
    if (!parameters) return;
    std::weak_ptr<VayloMotionAnalysisManager> weak = weak_from_this();
    asyncQueue_->async([weak, parameters = std::move(parameters)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        self->motionAnalysisParameter_ = std::move(parameters);
        self->parametersHaveBeenUpdated_.store(true);
    });
}

void VayloMotionAnalysisManager::onAppInForeground() {
    if (!optinAccepted()) return;
    std::weak_ptr<VayloMotionAnalysisManager> weak = weak_from_this();
    asyncQueue_->async([weak] {
        if (auto self = weak.lock()) self->appStateChanged(true);
    });
}

void VayloMotionAnalysisManager::onAppInBackground() {
    if (!optinAccepted()) return;
    std::weak_ptr<VayloMotionAnalysisManager> weak = weak_from_this();
    asyncQueue_->async([weak] {
        if (auto self = weak.lock()) self->appStateChanged(false);
    });
}

void VayloMotionAnalysisManager::closeUncompleteAppStateAndStartANewOne(std::int64_t logEndTs,
                                                                        MotionAnalysisAppState state) {
    asyncQueue_->sync([&] { closeUncompleteAppStateOnQueue(logEndTs, state); });
}

bool VayloMotionAnalysisManager::closeCurrentLog(const MotionAnalysisLog& lastMotionAnalysis, std::int64_t logId) {
    return asyncQueue_->syncResult([&] { return closeCurrentLogOnQueue(lastMotionAnalysis, logId); });
}

void VayloMotionAnalysisManager::didChangeAuthorization(platform::LocationService& /*service*/,
                                                        platform::AuthorizationStatus /*status*/) {
    didChangeStatus();
}

void VayloMotionAnalysisManager::didChangeStatus() {
    std::weak_ptr<VayloMotionAnalysisManager> weak = weak_from_this();
    asyncQueue_->async([weak] {
        if (auto self = weak.lock()) self->checkAuthorization();
    });
}

void VayloMotionAnalysisManager::didVisit(platform::LocationService& /*service*/, const platform::Visit& visit) {
    if (!optinAccepted()) return;
    std::weak_ptr<VayloMotionAnalysisManager> weak = weak_from_this();
    asyncQueue_->async([weak, visit] {
        if (auto self = weak.lock()) self->takeVisit(visit);
    });
}

std::optional<std::vector<orvane::PlacePtr>> VayloMotionAnalysisManager::previousNearByPlaces() const {
    return asyncQueue_->syncResult([&] { return previousNearByPlaces_; });
}

void VayloMotionAnalysisManager::setPreviousNearByPlaces(std::optional<std::vector<orvane::PlacePtr>> places) {
    asyncQueue_->sync([&] { previousNearByPlaces_ = std::move(places); });
}

std::shared_ptr<const MotionAnalysisParameter> VayloMotionAnalysisManager::motionAnalysisParameter() const {
    return asyncQueue_->syncResult([&] { return motionAnalysisParameter_; });
}

// On the queue.

bool VayloMotionAnalysisManager::optinAccepted() const {
    return VayloInitializer::shared()->isOptinAccepted(Optin::userData);
}

std::int64_t VayloMotionAnalysisManager::nowMilliseconds() const {
    return orvane::NumberUtils::secondsToMilliseconds(orvane::TimeProviderAbsolute().getTime()).value_or(0);
}

orvane::BackgroundTaskManager::Token VayloMotionAnalysisManager::beginBackgroundTask(const char* function) {
    return bgTaskMotionAnalysis_.start([function] {
        orvane::GlobalLogger::shared().debug([] { return orvane::LogItems{"bgTaskMotionAnalysis task has expired"}; },
                                             kLogSource, function, __LINE__);
    });
}

std::optional<VayloMotionAnalysisManager::OpenLog> VayloMotionAnalysisManager::readOpenLog() {
    auto [log, id] = motionAnalysisLogDao_.getLastMotionAnalysisState();
    if (!id) return std::nullopt;
    if (!log) {
        const std::int64_t rowId = *id; // a lambda cannot capture a structured binding in every compiler
        orvane::GlobalLogger::shared().error(
            [&] {
                return orvane::LogItems{"unreadable motion analysis log with id ", text(rowId), " deleted"};
            },
            kLogSource, "readOpenLog()", __LINE__);
        motionAnalysisLogDao_.deleteMotionAnalysisLog(*id);
        return std::nullopt;
    }
    return OpenLog{std::move(log), *id};
}

void VayloMotionAnalysisManager::processLocationOnQueue(const std::shared_ptr<MotionAnalysisLocation>& location) {
    if (!location) return;
    if (const auto refusal = location->refusal()) {
        orvane::GlobalLogger::shared().warning(
            [&] {
                return orvane::LogItems{"location refused: ", *refusal};
            },
            kLogSource, "processLocation(location:)", __LINE__);
        return;
    }
    const auto open = readOpenLog();
    if (!open) {
        const auto& l = *location;
        locationDao_.saveLocation(*location);
        motionAnalysisLogDao_.saveMotionAnalysis(
            MotionAnalysisLog(l.getTimestamp(), l.getTimestamp(), l.getLat(), l.getLng(), l.getAlt(), l.getLat(),
                              l.getLng(), l.getAlt(), 1, MotionAnalysisLogState::locatedState));
        return;
    }
    const auto& log = *open->log;
    if (location->getTimestamp() < log.getEndTs()) return;
    if (exceeds(log.getEndTs(), log.getStartTs(), motionAnalysisParameter_->getMaxDelayBetweenStartAndEndOfFullLog())) {
        closeAndAgain(*open, location);
        return;
    }
    switch (log.getLastState()) {
    case MotionAnalysisLogState::unlocatedState: closeAndAgain(*open, location); break;
    case MotionAnalysisLogState::locatedState: processLocatedStateCase(*open, location); break;
    case MotionAnalysisLogState::staticState: processStaticStateCase(*open, location); break;
    case MotionAnalysisLogState::dynamicState: processDynamicStateCase(*open, location); break;
    }
}

void VayloMotionAnalysisManager::processLocatedStateCase(const OpenLog& open,
                                                         const std::shared_ptr<MotionAnalysisLocation>& location) {
    const auto& log = *open.log;
    const auto& l = *location;
    if (log.getLocationsCount() <= 0) {
        locationDao_.saveLocation(l);
        motionAnalysisLogDao_.updateLastMotionAnalysisLog(
            open.id,
            MotionAnalysisLog(log.getStartTs(), std::max(log.getEndTs(), l.getTimestamp()), l.getLat(), l.getLng(),
                              l.getAlt(), l.getLat(), l.getLng(), l.getAlt(), 1, MotionAnalysisLogState::locatedState));
        return;
    }
    const auto& parameters = *motionAnalysisParameter_;
    if (exceeds(l.getTimestamp(), log.getEndTs(), parameters.getMaxElapseThreshold())) {
        closeAndAgain(open, location);
        return;
    }
    const double d = distance_(log.getLastLat(), log.getLastLng(), l.getLat(), l.getLng());
    if (d <= parameters.getStaticMaxDistanceThreshold()) {
        extend(open, l, log.getMeanLat() + l.getLat(), log.getMeanLng() + l.getLng(), log.getMeanAlt() + l.getAlt(),
               MotionAnalysisLogState::staticState);
    } else if (d <= parameters.getDynamicMaxDistanceThreshold()) {
        extend(open, l, l.getLat(), l.getLng(), l.getAlt(), MotionAnalysisLogState::dynamicState);
    } else {
        closeAndAgain(open, location);
    }
}

void VayloMotionAnalysisManager::processStaticStateCase(const OpenLog& open,
                                                        const std::shared_ptr<MotionAnalysisLocation>& location) {
    const auto& log = *open.log;
    const auto& l = *location;
    const auto& parameters = *motionAnalysisParameter_;
    if (exceeds(l.getTimestamp(), log.getEndTs(), parameters.getMaxElapseThreshold())) {
        closeAndAgain(open, location);
        return;
    }
    double centreLat = 0.0;
    double centreLng = 0.0;
    if (log.getLocationsCount() > 0) {
        const auto count = static_cast<double>(log.getLocationsCount());
        centreLat = log.getMeanLat() / count;
        centreLng = log.getMeanLng() / count;
    }
    const double d = distance_(centreLat, centreLng, l.getLat(), l.getLng());
    if (d <= parameters.getStaticMaxDistanceThreshold()) {
        extend(open, l, log.getMeanLat() + l.getLat(), log.getMeanLng() + l.getLng(), log.getMeanAlt() + l.getAlt(),
               MotionAnalysisLogState::staticState);
    } else {
        closeAndAgain(open, location);
    }
}

void VayloMotionAnalysisManager::processDynamicStateCase(const OpenLog& open,
                                                         const std::shared_ptr<MotionAnalysisLocation>& location) {
    const auto& log = *open.log;
    const auto& l = *location;
    const auto& parameters = *motionAnalysisParameter_;
    if (exceeds(l.getTimestamp(), log.getEndTs(), parameters.getMaxElapseThreshold())) {
        closeAndAgain(open, location);
        return;
    }
    const double d = distance_(log.getLastLat(), log.getLastLng(), l.getLat(), l.getLng());
    if (parameters.getStaticMaxDistanceThreshold() < d && d <= parameters.getDynamicMaxDistanceThreshold()) {
        extend(open, l, l.getLat(), l.getLng(), l.getAlt(), MotionAnalysisLogState::dynamicState);
    } else {
        closeAndAgain(open, location);
    }
}

void VayloMotionAnalysisManager::extend(const OpenLog& open, const MotionAnalysisLocation& location, double meanLat,
                                        double meanLng, double meanAlt, MotionAnalysisLogState state) {
    const auto& log = *open.log;
    locationDao_.saveLocation(location);
    motionAnalysisLogDao_.updateLastMotionAnalysisLog(
        open.id, MotionAnalysisLog(log.getStartTs(), std::max(log.getEndTs(), location.getTimestamp()),
                                   location.getLat(), location.getLng(), location.getAlt(), meanLat, meanLng, meanAlt,
                                   log.getLocationsCount() + 1, state));
}

void VayloMotionAnalysisManager::closeAndAgain(const OpenLog& open,
                                               const std::shared_ptr<MotionAnalysisLocation>& location) {
    if (!closeCurrentLogOnQueue(*open.log, open.id)) {
        orvane::GlobalLogger::shared().error(
            [&] {
                return orvane::LogItems{"motion analysis log ", text(open.id),
                                        " could not be deleted: the location of ", text(location->getTimestamp()),
                                        " is dropped"};
            },
            kLogSource, "processLocation(location:)", __LINE__);
        return;
    }
    processLocationOnQueue(location);
}

void VayloMotionAnalysisManager::processAfterEnrichOnQueue(std::int64_t startTs, std::int64_t endTs, bool isUnlocated) {
    const std::int64_t resolvedEnd = endTs == -1 ? startTs : endTs;
    const auto open = readOpenLog();
    if (!open) {
        if (isUnlocated) {
            motionAnalysisLogDao_.saveMotionAnalysis(MotionAnalysisLog(
                startTs, resolvedEnd, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, 0, MotionAnalysisLogState::unlocatedState));
        }
        return;
    }
    const auto& log = *open->log;
    const auto& parameters = *motionAnalysisParameter_;
    const bool late = log.getLastState() != MotionAnalysisLogState::unlocatedState &&
                      exceeds(startTs, log.getEndTs(), parameters.getMaxElapseThreshold());
    if (late || exceeds(log.getEndTs(), log.getStartTs(), parameters.getMaxDelayBetweenStartAndEndOfFullLog())) {
        if (!closeCurrentLogOnQueue(log, open->id)) {
            orvane::GlobalLogger::shared().error(
                [&] {
                    return orvane::LogItems{"motion analysis log ", text(open->id),
                                            " could not be deleted: the period starting at ", text(startTs),
                                            " is dropped"};
                },
                kLogSource, "processAfterEnrich(startTs:endTs:isUnlocated:)", __LINE__);
            return;
        }
        processAfterEnrichOnQueue(startTs, resolvedEnd, true);
        return;
    }
    if (log.getEndTs() < endTs) {
        motionAnalysisLogDao_.updateLastMotionAnalysisLog(
            open->id, MotionAnalysisLog(log.getStartTs(), resolvedEnd, log.getLastLat(), log.getLastLng(),
                                        log.getLastAlt(), log.getMeanLat(), log.getMeanLng(), log.getMeanAlt(),
                                        log.getLocationsCount(), log.getLastState()));
    }
}

void VayloMotionAnalysisManager::appStateChanged(bool foreground) {
    if (foreground) {
        orvane::BackgroundTaskManager::appEnteredForeground();
    } else {
        orvane::BackgroundTaskManager::appEnteredBackground();
    }
    const std::int64_t now = nowMilliseconds();
    appStateDao_.updateUncompeleteAppStates(now);
    const AppState appState(foreground ? MotionAnalysisAppState::foreground : MotionAnalysisAppState::background, now,
                            -1);
    orvane::BackgroundTaskManager::Token token;
    if (!foreground) token = beginBackgroundTask("onAppInBackground()");
    if (!parametersHaveBeenUpdated_.load() || !optinAccepted()) return;
    appStateDao_.saveAppState(appState);
    processAfterEnrichOnQueue(now, -1, true);
}

void VayloMotionAnalysisManager::closeUncompleteAppStateOnQueue(std::int64_t logEndTs, MotionAnalysisAppState state) {
    if (!optinAccepted()) return;
    appStateDao_.updateUncompeleteAppStates(logEndTs);
    if (logEndTs == std::numeric_limits<std::int64_t>::max()) {
        // No millisecond follows it: the state ends and none starts again.
        orvane::GlobalLogger::shared().warning(
            [&] {
                return orvane::LogItems{"application state not started again: no time follows ", text(logEndTs)};
            },
            kLogSource, "closeUncompleteAppStateAndStartANewOne(logEndTs:state:)", __LINE__);
        return;
    }
    appStateDao_.saveAppState(AppState(state, logEndTs + 1, -1));
}

void VayloMotionAnalysisManager::closeOpenAppState(const std::vector<std::shared_ptr<AppState>>& appStates,
                                                   std::int64_t end) {
    if (appStates.empty() || !appStates.back() || appStates.back()->getEndTs() != -1) return;
    appStates.back()->setEndTs(end);
    closeUncompleteAppStateOnQueue(end, appStates.back()->getState());
}

bool VayloMotionAnalysisManager::closeCurrentLogOnQueue(const MotionAnalysisLog& log, std::int64_t logId) {
    const std::int64_t start = log.getStartTs();
    const std::int64_t end = log.getEndTs() == -1 ? nowMilliseconds() : log.getEndTs();
    auto locations = locationDao_.getLocations(start, end);
    auto appStates = appStateDao_.getAppStates(start, end);
    auto nearbyPlaces = nearbyPlaceDao_.getNearbyPlaces(start, end);
    if (locations.empty() && appStates.empty() && nearbyPlaces.empty()) {
        orvane::GlobalLogger::shared().error(
            [&] {
                return orvane::LogItems{"trying to close an empty log startTs: ",
                                        text(start),
                                        ", endTs: ",
                                        text(log.getEndTs()),
                                        ", lastState: ",
                                        log.getLastStateValue()};
            },
            kLogSource, kCloseFunction, __LINE__);
        return deleteLogRow(logId);
    }
    closeOpenAppState(appStates, end);

    const bool shortStillness =
        log.getLastState() == MotionAnalysisLogState::staticState &&
        isLess(log.getEndTs(), log.getStartTs(), motionAnalysisParameter_->getMinElapseThreshold());
    const MotionAnalysisLog recordLog =
        shortStillness ? MotionAnalysisLog(log.getStartTs(), log.getEndTs(), log.getLastLat(), log.getLastLng(),
                                           log.getLastAlt(), log.getMeanLat(), log.getMeanLng(), log.getMeanAlt(),
                                           log.getLocationsCount(), MotionAnalysisLogState::dynamicState)
                       : log;

    auto held = logGenerator_.holdLog(recordLog, std::move(locations), std::move(appStates), std::move(nearbyPlaces),
                                      beginBackgroundTask(kCloseFunction), asyncQueue_, historyWaitLimitSeconds);
    if (motionProvider_ && motionProvider_->isGranted()) {
        motionProvider_->queryUserActivitiesHistoric(
            static_cast<double>(start) / 1000.0, static_cast<double>(end) / 1000.0,
            [held, end](std::optional<std::vector<platform::MotionActivity>> activities,
                        std::optional<platform::MotionError> error) {
                if (error) {
                    orvane::GlobalLogger::shared().debug(
                        [&] {
                            return orvane::LogItems{"error while getting user activities historic: ",
                                                    error->localizedDescription};
                        },
                        kLogSource, kCloseFunction, __LINE__);
                }
                std::vector<std::shared_ptr<MotionState>> states;
                if (activities) {
                    states.reserve(activities->size());
                    for (std::size_t k = 0; k < activities->size(); ++k) {
                        const auto& activity = (*activities)[k];
                        const auto startMs = orvane::NumberUtils::secondsToMilliseconds(activity.startDate).value_or(0);
                        const auto endMs =
                            k + 1 < activities->size()
                                ? orvane::NumberUtils::secondsToMilliseconds((*activities)[k + 1].startDate).value_or(0)
                                : end;
                        states.push_back(std::make_shared<MotionState>(orvane::MotionProba::extractType(activity),
                                                                       orvane::MotionProba::extractProba(activity),
                                                                       startMs, endMs));
                    }
                }
                held->setMotionStates(std::move(states));
            });
    } else {
        held->setMotionStates({});
    }

    const std::int64_t purgeBound = nowMilliseconds() - retentionMilliseconds;
    locationDao_.deleteAllLocations(0, purgeBound);
    appStateDao_.deleteAllAppStates(0, purgeBound);
    nearbyPlaceDao_.deleteAllNearbyPlaces(0, purgeBound);

    if (!deleteLogRow(logId)) {
        held->drop();
        return false;
    }
    held->release();
    return true;
}

bool VayloMotionAnalysisManager::deleteLogRow(std::int64_t logId) {
    const auto survives = [&] { return motionAnalysisLogDao_.getLastMotionAnalysisState().second == logId; };
    motionAnalysisLogDao_.deleteMotionAnalysisLog(logId);
    if (!survives()) return true;
    motionAnalysisLogDao_.deleteMotionAnalysisLog(logId);
    if (!survives()) return true;
    orvane::GlobalLogger::shared().error(
        [&] {
            return orvane::LogItems{"motion analysis log ", text(logId), " survives its deletion"};
        },
        kLogSource, kCloseFunction, __LINE__);
    return false;
}

void VayloMotionAnalysisManager::checkAuthorization() {
    const auto services = platform::installedServices();
    if (!services || !services->location) return;
    const auto status = services->location->authorizationStatus();
    if (!parametersHaveBeenUpdated_.load()) return;
    const auto open = readOpenLog();
    if (!open) return;
    const bool unlocated = open->log->getLastState() == MotionAnalysisLogState::unlocatedState;
    switch (status) {
    case platform::AuthorizationStatus::restricted:
    case platform::AuthorizationStatus::denied:
        if (!unlocated) closeCurrentLogOnQueue(*open->log, open->id);
        break;
    case platform::AuthorizationStatus::authorizedAlways:
    case platform::AuthorizationStatus::authorizedWhenInUse:
        if (unlocated) closeCurrentLogOnQueue(*open->log, open->id);
        break;
    case platform::AuthorizationStatus::notDetermined: break;
    }
}

void VayloMotionAnalysisManager::takeVisit(const platform::Visit& visit) {
    const double duration = visit.departureDate - visit.arrivalDate;
    if (!(duration > 0)) return;
    if (std::trunc(duration) >= static_cast<double>(maxAllowedVisitTimeinterval)) return;
    const auto arrival = orvane::NumberUtils::secondsToMilliseconds(visit.arrivalDate);
    const auto departure = orvane::NumberUtils::secondsToMilliseconds(visit.departureDate);
    if (!arrival || !departure) return;
    const double lat = visit.coordinate.latitude;
    const double lng = visit.coordinate.longitude;
    const double horizontalAccuracy = std::isfinite(visit.horizontalAccuracy) ? visit.horizontalAccuracy : -1.0;
    auto visitLocation = std::make_shared<MotionAnalysisLocation>("visit", *arrival, lat, lng, 0.0, -1.0,
                                                                  horizontalAccuracy, -1.0, -1.0, -1.0, -1.0);
    visitLocation->checkRange();
    if (const auto refusal = visitLocation->refusal()) {
        orvane::GlobalLogger::shared().warning(
            [&] {
                return orvane::LogItems{"visit refused: ", *refusal};
            },
            kLogSource, "locationManager(_:didVisit:)", __LINE__);
        return;
    }

    auto locations = locationDao_.getLocations(*arrival, *departure);
    auto appStates = appStateDao_.getAppStates(*arrival, *departure);
    auto nearbyPlaces = nearbyPlaceDao_.getNearbyPlaces(*arrival, *departure);
    closeOpenAppState(appStates, *departure);
    if (locations.empty()) locations.push_back(visitLocation);
    const auto n = static_cast<std::int64_t>(locations.size());
    const double count = static_cast<double>(n);
    const MotionAnalysisLog visitLog(*arrival, *departure, visitLocation->getLat(), visitLocation->getLng(), 0.0,
                                     visitLocation->getLat() * count, visitLocation->getLng() * count, 0.0, n,
                                     MotionAnalysisLogState::staticState);
    logGenerator_.sendLog(visitLog, std::move(locations), std::move(appStates), {}, std::move(nearbyPlaces));
}

} // namespace vaylo

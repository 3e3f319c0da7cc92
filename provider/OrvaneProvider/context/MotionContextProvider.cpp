/*
 * Converts motion-activity samples, live or from the last 900 s of history, into MotionContext
 * objects and pushes each one to the registered listeners. create() registers the provider and its
 * health-check manager with the activity manager only after a shared_ptr owns the provider,
 * because registration uses shared_from_this. The activity callbacks hold only a weak pointer, so
 * an answer that arrives after the provider is gone is dropped. update(MotionProba) decides
 * whether the state continues; update(MotionContext, bool) stores the context and notifies
 * listeners from a copy of the list taken under mutex_.
 */
#include "OrvaneProvider/context/MotionContextProvider.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/Clock.hpp"
#include "platform/Platform.hpp"
#include "OrvaneProvider/context/AnyContextProvider.hpp"

namespace orvane {
namespace {

constexpr const char* kLogSource = "provider/OrvaneProvider/context/MotionContextProvider";
// Look-back window for checkLastActivityFromHistoricData, in seconds (15 minutes).
constexpr double historyWindowSeconds = 900;

double nowSeconds() {
    auto services = platform::services();
    // Returns 0 when the platform services or their clock are not set, so the history window then
    // becomes [-900, 0].
    return services && services->clock ? services->clock->now() : 0;
}

} // namespace

std::shared_ptr<MotionContextProvider> MotionContextProvider::create(
    std::shared_ptr<MotionActivityManager> motionActivityManager) {
    std::shared_ptr<MotionContextProvider> provider(new MotionContextProvider(std::move(motionActivityManager)));
    provider->registerRequestDelegate();
    return provider;
}

// motionHealthCheckManager_ is declared before motionActivityManager_, so it is initialised first
// and receives the pointer before the later member moves it; reversing the declarations would hand
// it a moved-from null pointer.
MotionContextProvider::MotionContextProvider(std::shared_ptr<MotionActivityManager> motionActivityManager)
    : motionParameters_(std::make_shared<MotionParameters>(false)),
      motionHealthCheckManager_(std::make_shared<MotionHealthCheckManager>(motionActivityManager)),
      motionActivityManager_(std::move(motionActivityManager)) {}

MotionContextProvider::~MotionContextProvider() = default;

void MotionContextProvider::registerRequestDelegate() {
    // Without an activity manager nothing is registered, and the provider never receives motion
    // requests.
    if (!motionActivityManager_) return;
    motionActivityManager_->registerMotionRequestDelegate(shared_from_this());
    motionActivityManager_->registerMotionRequestDelegate(motionHealthCheckManager_);
}

bool MotionContextProvider::isEnabled() const {
    std::lock_guard lock(mutex_);
    return motionParameters_ && motionParameters_->isEnabled();
}

void MotionContextProvider::start() {
    // Availability is checked before the settings; either failure returns before any subscription
    // is made.
    if (!isGranted()) {
        GlobalLogger::shared().warning(
            [] {
                return LogItems{
                    "Motion Activity is not available for this deviceor the user have not granted the authorization.."};
            },
            kLogSource, "start()", __LINE__);
        return;
    }
    if (!isEnabled()) {
        GlobalLogger::shared().warning(
            [] { return LogItems{"Please activate motion context for iOS on the platform"}; }, kLogSource, "start()",
            __LINE__);
        return;
    }
    std::weak_ptr<MotionContextProvider> weak = weak_from_this();
    // The callback keeps only a weak pointer, so the activity manager does not keep the provider
    // alive; empty samples, and samples that arrive after the provider is destroyed, are dropped.
    motionActivityManager_->startActivityUpdates([weak](std::optional<platform::MotionActivity> sample) {
        if (!sample) return;
        if (auto self = weak.lock()) self->update(std::make_shared<MotionProba>(*sample));
    });
    GlobalLogger::shared().debug([] { return LogItems{"motionProvider is started"}; }, kLogSource, "start()", __LINE__);
}

void MotionContextProvider::stop() {
    // When the service is unavailable, start() subscribed nothing, so there is nothing to stop.
    if (isGranted()) motionActivityManager_->stopActivityUpdates();
    GlobalLogger::shared().debug([] { return LogItems{"motionProvider is stopped"}; }, kLogSource, "stop()", __LINE__);
}

bool MotionContextProvider::isGranted() const {
    return motionActivityManager_ && motionActivityManager_->isAvailable();
}

void MotionContextProvider::queryUserActivitiesHistoric(double from, double to,
                                                        platform::MotionService::HistoryHandler handler) {
    if (!isGranted()) {
        GlobalLogger::shared().warning(
            [] {
                return LogItems{
                    "Motion Activity is not available for this device or the user have not granted the authorization."};
            },
            kLogSource, "queryUserActivitiesHistoric(_:to:handler:)", __LINE__);
        // Release the caller: it may be waiting for this answer.
        if (handler) handler(std::vector<platform::MotionActivity>{}, std::nullopt);
        return;
    }
    // The handler is moved to the activity manager, which delivers its answer.
    motionActivityManager_->queryActivities(from, to, std::move(handler));
}

void MotionContextProvider::checkLastActivityFromHistoricData() {
    if (!isGranted()) {
        GlobalLogger::shared().warning(
            [] {
                return LogItems{
                    "Motion Activity is not available for this device or the user have not granted the authorization."};
            },
            kLogSource, "checkLastActivityFromHistoricData()", __LINE__);
        return;
    }
    // The clock is read twice, so `to` may be slightly later than from + 900; for example, a clock
    // reading 10000 s asks for about [9100, 10000].
    const double from = nowSeconds() - historyWindowSeconds;
    const double to = nowSeconds();
    std::weak_ptr<MotionContextProvider> weak = weak_from_this();
    motionActivityManager_->queryActivities(
        from, to,
        [weak](std::optional<std::vector<platform::MotionActivity>> activities,
               std::optional<platform::MotionError> error) {
            auto self = weak.lock();
            // Only the last entry is used, as the latest activity; a missing or empty list, or a
            // destroyed provider, changes nothing. An error is logged even when activities came
            // with it.
            if (activities && !activities->empty() && self) {
                self->update(std::make_shared<MotionProba>(activities->back()));
            }
            if (error) {
                GlobalLogger::shared().error(
                    [&] {
                        return LogItems{"Error while getting historical Motion Activity. Details: " +
                                        error->localizedDescription};
                    },
                    kLogSource, "checkLastActivityFromHistoricData()", __LINE__);
            }
        });
}

std::shared_ptr<MotionContext> MotionContextProvider::getLastContext() const {
    std::lock_guard lock(mutex_);
    return lastMotionContext_;
}

void MotionContextProvider::registerContextDelegate(const AnyContextDelegate<MotionContext>& delegate) {
    std::lock_guard lock(mutex_);
    contextListners_.push_back(delegate);
}

void MotionContextProvider::unregisterContextDelegates() {
    // Declared before the lock_guard, so the old listeners are destroyed after mutex_ is released.
    std::vector<AnyContextDelegate<MotionContext>> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(contextListners_);
}

void MotionContextProvider::update(const std::shared_ptr<MotionProba>& motionProba) {
    // Null and UNKNOWN samples make no context and notify nobody; the latest context stays as it
    // was.
    if (!motionProba || motionProba->getType() == MotionType::UNKNOWN) return;
    auto context = std::make_shared<MotionContext>(motionProba);
    bool isNewState = true;
    if (auto previous = getLastContext()) {
        const auto& before = previous->getMostProbable();
        // The comparison uses the previous context's most probable entry; if it has none, the
        // state is new. For example, a previous context of type A and subtype S started at 1000
        // makes an A/S sample keep 1000 as its starting date with isNewState false, while any
        // other pair keeps the new context's own starting date.
        if (before && before->getType() == motionProba->getType() &&
            before->getSubtype() == motionProba->getSubtype()) {
            context->setStartingDate(previous->getStartingDate());
            isNewState = false;
        }
    }
    update(context, isNewState);
}

void MotionContextProvider::update(const std::shared_ptr<MotionContext>& motionContext, bool isNewState) {
    std::vector<AnyContextDelegate<MotionContext>> listeners;
    {
        // Storing the context and copying the listeners under one lock means any listener that
        // calls getLastContext sees this context.
        std::lock_guard lock(mutex_);
        lastMotionContext_ = motionContext;
        listeners = contextListners_;
    }
    for (auto& listener : listeners) {
        // shared_from_this needs a shared_ptr owner, which create() provides.
        listener.onContextUpdate(AnyContextProvider<MotionContext>(shared_from_this()), motionContext, isNewState);
    }
}

void MotionContextProvider::updateParameters(std::shared_ptr<MotionParameters> parameters) {
    if (!parameters) return;
    std::lock_guard lock(mutex_);
    // The new settings only take effect when start or stop is called next.
    motionParameters_ = std::move(parameters);
}

void MotionContextProvider::load(std::shared_ptr<DataHolder> /*dataHolder*/) {
    // start() repeats the availability and enabled checks itself.
    if (isEnabled()) start();
}

void MotionContextProvider::save(std::shared_ptr<DataHolder> /*dataHolder*/) {}

void MotionContextProvider::onMotionRequest() {
    // A motion request from the activity manager goes through the same availability and settings
    // checks as any other start.
    start();
}

void MotionContextProvider::setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) {
    motionHealthCheckManager_->setProximityHealthCheckManager(std::move(manager));
}

void MotionContextProvider::onAppInForeground() {
    motionHealthCheckManager_->onAppInForeground();
}

void MotionContextProvider::onAppInBackground() {
    motionHealthCheckManager_->onAppInBackground();
}

std::shared_ptr<MotionParameters> MotionContextProvider::getMotionParameters() const {
    std::lock_guard lock(mutex_);
    return motionParameters_;
}

std::vector<AnyContextDelegate<MotionContext>> MotionContextProvider::getContextListners() const {
    std::lock_guard lock(mutex_);
    return contextListners_;
}

} // namespace orvane

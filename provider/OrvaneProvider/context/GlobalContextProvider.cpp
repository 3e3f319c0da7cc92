/*
 * Relays motion contexts from one owned MotionContextProvider to its own listeners, gated by the
 * settings and by a flag kept in the data holder. create() must call registerToContexts only after
 * a shared_ptr owns the object, because that call and each relay wrap the object through
 * shared_from_this. updateParameters drives the listed providers and sets isUpdateParametersDone_;
 * after that, each onContextUpdate saves, sets the holder flag and calls notifyListeners. Both
 * lists are copied under mutex_ and walked without it, so a callback may register or unregister
 * without blocking on the lock.
 */
#include "OrvaneProvider/context/GlobalContextProvider.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"

namespace orvane {
namespace {

constexpr const char* kLogSource = "provider/OrvaneProvider/context/GlobalContextProvider";

// Logs an error with the caller's function name and line; the ContextProvider operations this
// relay does not perform call it and do nothing else.
void mustNotBeCalled(const char* function, int line) {
    GlobalLogger::shared().error([] { return LogItems{"Must not be called at the GlobalContextProvider"}; }, kLogSource,
                                 function, line);
}

} // namespace

std::shared_ptr<GlobalContextProvider> GlobalContextProvider::create(
    std::shared_ptr<DataHolder> dataHolder, std::shared_ptr<MotionActivityManager> motionActivityManager) {
    // The constructor is private, so every instance is owned by a shared_ptr before
    // registerToContexts calls shared_from_this.
    std::shared_ptr<GlobalContextProvider> provider(
        new GlobalContextProvider(std::move(dataHolder), std::move(motionActivityManager)));
    provider->registerToContexts();
    return provider;
}

GlobalContextProvider::GlobalContextProvider(std::shared_ptr<DataHolder> dataHolder,
                                             std::shared_ptr<MotionActivityManager> motionActivityManager)
    : motionContextProvider_(MotionContextProvider::create(std::move(motionActivityManager))),
      dataHolder_(std::move(dataHolder)) {}

GlobalContextProvider::~GlobalContextProvider() = default;

void GlobalContextProvider::registerToContexts() {
    motionContextProvider_->registerContextDelegate(AnyContextDelegate<MotionContext>::weak(shared_from_this()));
    // The lock is taken only after the call into the motion provider, so it is never held while
    // calling out.
    std::lock_guard lock(mutex_);
    contextProviders_.emplace_back(motionContextProvider_);
}

void GlobalContextProvider::updateParameters(std::shared_ptr<ContextParameters> parameters) {
    if (!parameters) return;
    if (auto motionParameters = parameters->getMotionParameters()) {
        motionContextProvider_->updateParameters(std::move(motionParameters));
    }
    // Read once, before the loop; with no data holder the flag counts as unset. The motion
    // provider's load() itself calls start() when it is enabled, so with the flag set the loop
    // then starts or stops it a second time.
    const bool isOneDataSave = dataHolder_ && dataHolder_->getBoolean(isOneDataSaved);
    for (auto& provider : getContextProviders()) {
        if (isOneDataSave) provider.load(dataHolder_);
        if (provider.isEnabled()) {
            provider.start();
        } else {
            provider.stop();
        }
    }
    {
        // Set only after the providers have been started or stopped, and even when the settings
        // carried no motion parameters; contexts that arrive earlier are dropped by
        // onContextUpdate.
        std::lock_guard lock(mutex_);
        isUpdateParametersDone_ = true;
    }
    // Only a previous run's saved flag triggers this; nothing reaches the listeners if the motion
    // provider has no context yet.
    if (isOneDataSave) notifyListeners(false);
}

void GlobalContextProvider::onContextUpdate(const AnyContextProvider<MotionContext>& contextProvider,
                                            const std::shared_ptr<MotionContext>& /*context*/, bool isNewState) {
    if (!getIsUpdateParametersDone()) return;
    // Saves through a copy of the wrapper that delivered the update, before the flag is written
    // and applied.
    AnyContextProvider<MotionContext>(contextProvider).save(dataHolder_);
    if (dataHolder_) {
        // Nothing shown here clears the flag, so after apply() it stays true for later launches.
        dataHolder_->putBoolean(isOneDataSaved, true);
        dataHolder_->apply();
    }
    // The context argument is not forwarded: notifyListeners reads the motion provider's latest
    // context, which the motion provider stored before calling here.
    notifyListeners(isNewState);
}

void GlobalContextProvider::notifyListeners(bool isNewState) {
    auto context = motionContextProvider_->getLastContext();
    if (!context) return;
    const auto listeners = getContextListeners();
    for (auto listener : listeners) {
        // Each listener gets a wrapper of this global provider, not of the motion provider, so the
        // global provider is the source they see.
        listener.onContextUpdate(AnyContextProvider<MotionContext>(shared_from_this()), context, isNewState);
    }
}

void GlobalContextProvider::registerContextDelegate(const AnyContextDelegate<MotionContext>& delegate) {
    std::lock_guard lock(mutex_);
    contextListeners_.push_back(delegate);
}

void GlobalContextProvider::unregisterContextDelegates() {
    {
        // Declared before the lock_guard, so the removed listeners are destroyed only after mutex_
        // is released.
        std::vector<AnyContextDelegate<MotionContext>> dropped;
        std::lock_guard lock(mutex_);
        dropped.swap(contextListeners_);
    }
    // Clearing the motion provider also removes this provider's own registration, so it registers
    // itself again right away; any other listener of the motion provider stays removed.
    motionContextProvider_->unregisterContextDelegates();
    motionContextProvider_->registerContextDelegate(AnyContextDelegate<MotionContext>::weak(shared_from_this()));
}

std::shared_ptr<MotionContext> GlobalContextProvider::getLastContext() const {
    return motionContextProvider_->getLastContext();
}

void GlobalContextProvider::start() {
    mustNotBeCalled("start()", __LINE__);
}

void GlobalContextProvider::stop() {
    mustNotBeCalled("stop()", __LINE__);
}

void GlobalContextProvider::load(std::shared_ptr<DataHolder> /*dataHolder*/) {
    mustNotBeCalled("load(dataHolder:)", __LINE__);
}

void GlobalContextProvider::save(std::shared_ptr<DataHolder> /*dataHolder*/) {
    mustNotBeCalled("save(dataHolder:)", __LINE__);
}

void GlobalContextProvider::setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) {
    // The health-check manager is created by the motion provider's constructor and held in a const
    // member, so it is never null here.
    motionContextProvider_->getMotionHealthCheckManager()->setProximityHealthCheckManager(std::move(manager));
}

void GlobalContextProvider::onAppInForeground() {
    motionContextProvider_->onAppInForeground();
}

void GlobalContextProvider::onAppInBackground() {
    motionContextProvider_->onAppInBackground();
}

std::vector<AnyContextDelegate<MotionContext>> GlobalContextProvider::getContextListeners() const {
    // Returns a copy, so callers iterate without holding mutex_.
    std::lock_guard lock(mutex_);
    return contextListeners_;
}

std::vector<AnyContextProvider<MotionContext>> GlobalContextProvider::getContextProviders() const {
    std::lock_guard lock(mutex_);
    return contextProviders_;
}

bool GlobalContextProvider::getIsUpdateParametersDone() const {
    std::lock_guard lock(mutex_);
    return isUpdateParametersDone_;
}

} // namespace orvane

#pragma once

#include "OrvaneCommon/AppStateDelegate.hpp"
#include "OrvaneCommon/DataHolder.hpp"
#include "OrvaneCommon/MotionActivityManager.hpp"
#include "OrvaneCommon/ParameterUpdater.hpp"
#include "OrvaneCommon/ProximityHealthCheckManager.hpp"
#include "OrvaneProvider/context/AnyContextDelegate.hpp"
#include "OrvaneProvider/context/AnyContextProvider.hpp"
#include "OrvaneProvider/context/ContextDelegate.hpp"
#include "OrvaneProvider/context/ContextProvider.hpp"
#include "OrvaneProvider/context/MotionContextProvider.hpp"
#include "OrvaneProvider/context/model/ContextParameters.hpp"
#include "OrvaneProvider/context/model/motion/MotionContext.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvane {

// The host's entry to the device's context: owns the motion context provider
// and listens to it, starts or stops it by the settings, and relays every
// motion context to its own listeners (the place content resolver among
// them) once the first settings have arrived. It keeps one flag in the given
// data holder, "com.td.globalContextProvider.isOneDataSave", set by the first
// context relayed; on a later launch the first settings find it and tell the
// listeners about the latest context at once.
//
// Two global providers are equal when their hashValues are (0 unless set).
//
// Threads: host calls run on the caller's thread; context updates and the
// relay to the listeners run on the motion provider's delivery thread. The
// lists and the settings flag are guarded by one lock that is never held
// while it calls out.
class GlobalContextProvider : public ContextProvider<MotionContext>,
                              public ContextDelegate<MotionContext>,
                              public ParameterUpdater<ContextParameters>,
                              public ProximityHealthCheckManagerRegister,
                              public AppStateDelegate,
                              public std::enable_shared_from_this<GlobalContextProvider> {
public:
    static constexpr const char* isOneDataSaved = "com.td.globalContextProvider.isOneDataSave";

    // Builds the motion context provider on `motionActivityManager`, listens
    // to it and makes it the one provider that the settings drive.
    // REQUIRES: dataHolder and motionActivityManager are not null.
    static std::shared_ptr<GlobalContextProvider> create(std::shared_ptr<DataHolder> dataHolder,
                                                         std::shared_ptr<MotionActivityManager> motionActivityManager);

    ~GlobalContextProvider() override;

    // The motion settings take effect; the providers are loaded (when the flag
    // is set) and started or stopped by their isEnabled(); when the flag is
    // set the listeners hear about the latest context (isNewState false).
    // Null is ignored.
    void updateParameters(std::shared_ptr<ContextParameters> parameters) override;

    // From the motion context provider: ignored before the first settings;
    // then the flag is set and applied, and the listeners hear about the
    // latest context with the given flag.
    void onContextUpdate(const AnyContextProvider<MotionContext>& contextProvider,
                         const std::shared_ptr<MotionContext>& context, bool isNewState) override;

    // Appends a listener (no duplicate check).
    void registerContextDelegate(const AnyContextDelegate<MotionContext>& delegate) override;
    // Removes every listener, and every listener of the motion context
    // provider, which then listens to this provider again only.
    void unregisterContextDelegates() override;
    // The motion context provider's latest context.
    std::shared_ptr<MotionContext> getLastContext() const override;
    // Always true.
    bool isEnabled() const override { return true; }

    // Not for this provider: each only logs an error.
    void start() override;
    void stop() override;
    void load(std::shared_ptr<DataHolder> dataHolder) override;
    void save(std::shared_ptr<DataHolder> dataHolder) override;

    // Passed on to the motion context provider's health-check manager.
    void setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) override;
    // Passed on to the motion context provider.
    void onAppInForeground() override;
    void onAppInBackground() override;

    std::int64_t getHashValue() const { return hashValue_.load(); }
    void setHashValue(std::int64_t value) { hashValue_.store(value); }

    const std::shared_ptr<MotionContextProvider>& getMotionContextProvider() const { return motionContextProvider_; }
    const std::shared_ptr<DataHolder>& getDataHolder() const { return dataHolder_; }
    std::vector<AnyContextDelegate<MotionContext>> getContextListeners() const;
    std::vector<AnyContextProvider<MotionContext>> getContextProviders() const;
    bool getIsUpdateParametersDone() const;

    friend bool operator==(const GlobalContextProvider& a, const GlobalContextProvider& b) {
        return a.getHashValue() == b.getHashValue();
    }

private:
    GlobalContextProvider(std::shared_ptr<DataHolder> dataHolder,
                          std::shared_ptr<MotionActivityManager> motionActivityManager);

    // Listens to the motion context provider (weakly: it is owned here) and
    // lists it as the provider the settings drive.
    void registerToContexts();
    // The latest motion context, if any, to every listener.
    void notifyListeners(bool isNewState);

    std::atomic<std::int64_t> hashValue_{0};
    const std::shared_ptr<MotionContextProvider> motionContextProvider_;
    const std::shared_ptr<DataHolder> dataHolder_;

    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::vector<AnyContextDelegate<MotionContext>> contextListeners_;
    std::vector<AnyContextProvider<MotionContext>> contextProviders_;
    bool isUpdateParametersDone_ = false;
};

} // namespace orvane

template <>
struct std::hash<orvane::GlobalContextProvider> {
    std::size_t operator()(const orvane::GlobalContextProvider& provider) const noexcept {
        return std::hash<std::int64_t>{}(provider.getHashValue());
    }
};

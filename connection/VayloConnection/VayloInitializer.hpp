#pragma once

#include "OrvaneCommon/AppStateDetector.hpp"
#include "VayloConnection/AnalyticsInfo.hpp"
#include "VayloConnection/Optin.hpp"
#include "VayloConnection/OptinManager.hpp"
#include "VayloConnection/SdkSettingsData.hpp"
#include "VayloConnection/SdkUpdater.hpp"
#include "VayloConnection/ServerTimeProvider.hpp"
#include "VayloConnection/VayloConfiguration.hpp"
#include "platform/ForkSafeMutex.hpp"
#include "VayloConnection/VayloIdProvider.hpp"

#include <memory>
#include <mutex>
#include <vector>

namespace vaylo {

// VayloConnection's entry: the objects the analytics side reads, and the
// host's calls that feed them.
//
// The host prepares the shared initializer with its configuration before it
// creates the analytics managers (prepare), feeds the application-state
// relays to appStateDetector(), sets the opt-in answers on optinManager() and
// hands the kit's settings to updateSdkSettings; the kit downloads no
// settings itself.
//
// The shared initializer belongs to the installed platform: once another
// platform is installed, shared() answers a new, unprepared initializer over
// the new platform's key-value store and clock (a test that builds a new
// World starts afresh). Within one platform it answers the same object, and
// that object answers the same providers each time.
//
// Thread-safe.
class VayloInitializer {
public:
    // REQUIRES: a platform is installed (platform::services()).
    static std::shared_ptr<VayloInitializer> shared();
    // Drops the shared initializer; the next shared() makes a new one.
    static void resetSharedForTesting();

    // Over the installed platform's standard key-value store and wall clock.
    VayloInitializer();
    VayloInitializer(std::shared_ptr<platform::KeyValueStore> store, std::shared_ptr<const orvane::TimeProvider> clock);
    VayloInitializer(const VayloInitializer&) = delete;
    VayloInitializer& operator=(const VayloInitializer&) = delete;

    // Host: the configuration. A later call replaces it; analyticsInfo()
    // then answers a new object made from it. Its texts are kept as valid
    // UTF-8, since every record carries some of them and a record that is not
    // UTF-8 cannot be stored: in a text that is not, each invalid byte is
    // replaced by U+FFFD, with one warning naming the member (never its
    // value).
    void prepare(VayloConfiguration configuration);
    bool isPrepared() const;
    VayloConfiguration configuration() const;

    std::shared_ptr<const AnalyticsInfo> analyticsInfo() const;
    const std::shared_ptr<ServerTimeProvider>& serverTimeProvider() const { return serverTimeProvider_; }
    const std::shared_ptr<OptinManager>& optinManager() const { return optinManager_; }
    const std::shared_ptr<VayloIdProvider>& vayloIdProvider() const { return vayloIdProvider_; }
    const std::shared_ptr<orvane::AppStateDetector>& appStateDetector() const { return appStateDetector_; }

    bool isOptinAccepted(Optin optin) const { return optinManager_->isOptinAccepted(optin); }

    // Keeps `updater` (strongly) for every later settings delivery.
    // Registering one twice keeps one.
    void registerSdkUpdater(const std::shared_ptr<SdkUpdater>& updater);
    // Host: hands `settings` to every registered updater, in registration
    // order, on the caller's thread.
    void updateSdkSettings(const SdkSettingsData& settings);

private:
    const std::shared_ptr<ServerTimeProvider> serverTimeProvider_;
    const std::shared_ptr<OptinManager> optinManager_;
    const std::shared_ptr<VayloIdProvider> vayloIdProvider_;
    const std::shared_ptr<orvane::AppStateDetector> appStateDetector_;

    // Fork-safe: nothing else is taken under it.
    mutable platform::ForkSafeMutex mutex_{platform::ForkRank::leaf};
    // Guarded by mutex_.
    bool prepared_ = false;
    VayloConfiguration configuration_;
    std::shared_ptr<const AnalyticsInfo> analyticsInfo_;
    std::vector<std::shared_ptr<SdkUpdater>> updaters_;
};

} // namespace vaylo

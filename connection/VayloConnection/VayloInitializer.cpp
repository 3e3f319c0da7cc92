/*
 * Keeps one initializer in a slot that is never destroyed and builds each initializer's time,
 * opt-in and id providers over one key-value store. prepare cleans the configuration's texts to
 * UTF-8 first. Then, under mutex_, it swaps in the configuration and a fresh AnalyticsInfo made
 * from it. Only after the lock is released does it pass the opt-in wait flag on. Updaters are
 * collected under the same lock and are handed settings outside it.
 */
#include "VayloConnection/VayloInitializer.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/PlatformShared.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "platform/NoDestructor.hpp"
#include "platform/Platform.hpp"
#include "platform/Text.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vaylo {
namespace {

constexpr const char* kLogSource = "connection/VayloConnection/VayloInitializer";

// `text` as valid UTF-8: each invalid byte replaced, with one warning that
// names `member` (the text itself may be a key: it is not written).
void keepUtf8(std::string& text, const char* member) {
    // Valid text is left as it is, with no copy and no warning, so a clean configuration costs one
    // scan per member.
    if (platform::isValidUtf8(text)) return;
    text = platform::withInvalidUtf8Replaced(text);
    orvane::GlobalLogger::shared().warning(
        [&] {
            return orvane::LogItems{"VayloInitializer prepare - the configuration's ", member,
                                    " is not UTF-8: its invalid bytes are replaced by U+FFFD"};
        },
        kLogSource, "prepare(_:)", __LINE__);
}

void keepUtf8(std::optional<std::string>& text, const char* member) {
    if (text) keepUtf8(*text, member);
}

orvane::PlatformShared<VayloInitializer>& initializerSlot() {
    // Never destroyed: the kit's threads may reach it while the process exits.
    static platform::NoDestructor<orvane::PlatformShared<VayloInitializer>> slot;
    return *slot;
}
// Made while the library loads, before any thread could fork: a child never
// finds it half made.
[[maybe_unused]] auto& initializerSlotMadeAtLoad = initializerSlot();

std::shared_ptr<platform::KeyValueStore> standardStore() {
    return platform::services()->keyValueStores->standard();
}

} // namespace

// The factory builds a default initializer, which needs an installed platform for standardStore().
// After resetSharedForTesting empties the slot, a later call can build a new one.
std::shared_ptr<VayloInitializer> VayloInitializer::shared() {
    return initializerSlot().get([] { return std::make_shared<VayloInitializer>(); });
}

void VayloInitializer::resetSharedForTesting() {
    initializerSlot().reset();
}

VayloInitializer::VayloInitializer()
    : VayloInitializer(standardStore(), std::make_shared<orvane::TimeProviderAbsolute>()) {}

// The time, opt-in and id providers share one store. The opt-in manager starts with
// VayloConfiguration's default wait flag until prepare sets the configured one. analyticsInfo_
// starts as a default AnalyticsInfo, so analyticsInfo() answers non-null before prepare.
VayloInitializer::VayloInitializer(std::shared_ptr<platform::KeyValueStore> store,
                                   std::shared_ptr<const orvane::TimeProvider> clock)
    : serverTimeProvider_(std::make_shared<ServerTimeProvider>(std::move(clock), store)),
      optinManager_(std::make_shared<OptinManager>(store, VayloConfiguration{}.waitForOptins)),
      vayloIdProvider_(std::make_shared<VayloIdProvider>(store)),
      appStateDetector_(std::make_shared<orvane::AppStateDetector>()),
      analyticsInfo_(std::make_shared<const AnalyticsInfo>()) {}

void VayloInitializer::prepare(VayloConfiguration configuration) {
    keepUtf8(configuration.applicationName, "applicationName");
    keepUtf8(configuration.applicationVersion, "applicationVersion");
    keepUtf8(configuration.libraryVersion, "libraryVersion");
    keepUtf8(configuration.userAgent, "userAgent");
    keepUtf8(configuration.uploadEndpoint, "uploadEndpoint");
    keepUtf8(configuration.uploadKey, "uploadKey");
    // Read before the move below empties configuration. For the same reason, the AnalyticsInfo is
    // built before configuration_ takes the configuration over.
    const bool wait = configuration.waitForOptins;
    {
        std::lock_guard lock(mutex_);
        analyticsInfo_ = std::make_shared<const AnalyticsInfo>(configuration);
        configuration_ = std::move(configuration);
        prepared_ = true;
    }
    // Outside the lock: ending the wait calls the opt-in delegate.
    optinManager_->setWaitForOptins(wait);
}

bool VayloInitializer::isPrepared() const {
    std::lock_guard lock(mutex_);
    return prepared_;
}

VayloConfiguration VayloInitializer::configuration() const {
    std::lock_guard lock(mutex_);
    return configuration_;
}

std::shared_ptr<const AnalyticsInfo> VayloInitializer::analyticsInfo() const {
    std::lock_guard lock(mutex_);
    return analyticsInfo_;
}

void VayloInitializer::registerSdkUpdater(const std::shared_ptr<SdkUpdater>& updater) {
    if (!updater) return;
    std::lock_guard lock(mutex_);
    // Duplicates are found by pointer equality. The same updater registered twice is kept once,
    // while two distinct updaters are both kept.
    if (std::find(updaters_.begin(), updaters_.end(), updater) == updaters_.end()) updaters_.push_back(updater);
}

void VayloInitializer::updateSdkSettings(const SdkSettingsData& settings) {
    // The list is copied under mutex_ and the updaters are called without it held. This lets
    // updateParameters take other locks or register an updater. An updater registered during a
    // delivery first receives the next one.
    std::vector<std::shared_ptr<SdkUpdater>> updaters;
    {
        std::lock_guard lock(mutex_);
        updaters = updaters_;
    }
    for (const auto& updater : updaters) updater->updateParameters(settings);
}

} // namespace vaylo

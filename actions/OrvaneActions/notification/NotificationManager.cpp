/*
 * Defines the base notification manager's constructor and its operations. Nearly every getter,
 * setter and filter registration wraps its work in onQueue, so it runs on the manager's serial
 * queue whatever thread calls. The constructor builds the notification identifier from the
 * application's bundle id, creates the holders, speech reader, builder, clock and queue, and
 * restores the next clean-up time from the global holder. reset() clears both chains and the
 * capping store, then calls the virtual save(), which writes nothing until the manager is loaded.
 */
#include "OrvaneActions/notification/NotificationManager.hpp"

#include "OrvaneActions/notification/builder/ImageNotificationBuilder.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "platform/Application.hpp"
#include "platform/Platform.hpp"

namespace orvane {
namespace {

// Falls back to kDefaultBundleIdentifier when no services are installed, when there is no
// application, or when its bundle id is missing or empty; for example, with no application the
// identifier becomes "vaylo." followed by the subclass's identifier.
std::string bundleIdentifier() {
    const auto services = platform::installedServices();
    if (services && services->application) {
        if (auto identifier = services->application->bundleIdentifier(); identifier && !identifier->empty()) {
            return *identifier;
        }
    }
    return NotificationManager::kDefaultBundleIdentifier;
}

} // namespace

// queue_ is created from notificationIdentifier_, so the identifier must be built first; members
// initialise in declaration order, and queue_ is declared after it. placeResults_ starts with
// contentReader_, which is declared earlier, so the speech reader is the first listener.
NotificationManager::NotificationManager(std::shared_ptr<platform::KeyValueStore> userDefaults, std::string dataPrefix,
                                         std::string keyUILocalNotification, const std::string& notificationIdentifier,
                                         std::shared_ptr<NotificationTask> notificationTask)
    : dataPrefix_(std::move(dataPrefix)),
      keyUILocalNotification_(std::move(keyUILocalNotification)),
      notificationIdentifier_(bundleIdentifier() + "." + notificationIdentifier),
      dataHolder_(std::make_shared<DataHolderUserDefaults>()),
      campaignDatabaseHolder_(std::make_shared<CampaignDatabaseHolder>()),
      contentReader_(std::make_shared<ContentReader>(std::move(userDefaults))),
      notificationTask_(std::move(notificationTask)),
      notificationBuilder_(std::make_shared<ImageNotificationBuilder>()),
      timeProvider_(std::make_shared<TimeProviderAbsolute>()),
      placeResults_{contentReader_},
      queue_(DispatchQueue::create(notificationIdentifier_)) {
    // Without the stored key the time stays -1, which any later clock reading passes, so the first
    // cleanNotificationCampaignCache call tries a clean-up.
    if (dataHolder_->contains(KEY_CLEAN_FILTERS_CAMPAIGN)) {
        nextTimeBeforeCleaningFiltersCampaign_ = dataHolder_->getDouble(KEY_CLEAN_FILTERS_CAMPAIGN);
    }
}

std::string NotificationManager::getKeyUILocalNotification() {
    // Each getter returns a copy taken on the queue. Capturing by reference holds because onQueue
    // waits for the lambda to finish before returning.
    return onQueue([&] { return keyUILocalNotification_; });
}

std::string NotificationManager::getNotificationIdentifier() {
    return onQueue([&] { return notificationIdentifier_; });
}

double NotificationManager::getNextTimeBeforeCleaningFiltersCampaign() {
    return onQueue([&] { return nextTimeBeforeCleaningFiltersCampaign_; });
}

bool NotificationManager::getIsLoaded() {
    return onQueue([&] { return isLoaded_; });
}

std::shared_ptr<ContentReader> NotificationManager::getContentReader() {
    return onQueue([&] { return contentReader_; });
}

std::shared_ptr<PlaceJsonManager> NotificationManager::getPlaceJsonManager() {
    return onQueue([&] { return placeJsonManager_; });
}

std::shared_ptr<NotificationTask> NotificationManager::getNotificationTask() {
    return onQueue([&] { return notificationTask_; });
}

std::shared_ptr<NotificationBuilder> NotificationManager::getNotificationBuilder() {
    return onQueue([&] { return notificationBuilder_; });
}

std::shared_ptr<TimeProvider> NotificationManager::getTimeProvider() {
    return onQueue([&] { return timeProvider_; });
}

void NotificationManager::setTimeProvider(std::shared_ptr<TimeProvider> timeProvider) {
    // A null clock is dropped before the queue is entered, so this setter never leaves
    // timeProvider_ null.
    if (!timeProvider) return;
    onQueue([&] { timeProvider_ = std::move(timeProvider); });
}

std::vector<std::shared_ptr<PlaceResult>> NotificationManager::getPlaceResults() {
    return onQueue([&] { return placeResults_; });
}

void NotificationManager::configureDefaultStrategiesFilters(const std::vector<GlobalFilter>& filters) {
    onQueue([&] {
        for (const auto& filter : filters) notificationFilterChain_.registerDefaultFilter(filter);
    });
}

void NotificationManager::configureStrategiesFilters(const std::vector<GlobalFilter>& filters) {
    onQueue([&] {
        for (const auto& filter : filters) notificationFilterChain_.registerNotificationFilter(filter);
    });
}

void NotificationManager::addNotificationFilter(const GlobalFilter& filter) {
    onQueue([&] { notificationFilterChain_.addNotificationFilter(filter); });
}

void NotificationManager::registerNotificationFilter(const GlobalFilter& filter) {
    onQueue([&] { notificationFilterChain_.registerNotificationFilter(filter); });
}

void NotificationManager::registerNotificationFilterCampaign(const CampaignFilter& filter) {
    onQueue([&] { notificationFilterChainCampaign_.registerDefaultFilter(filter); });
}

void NotificationManager::addFilterCampaign(const CampaignFilter& filter) {
    onQueue([&] { notificationFilterChainCampaign_.addNotificationFilter(filter); });
}

void NotificationManager::setNotificationFilterDelegate(const std::shared_ptr<NotificationFilterDelegate>& delegate) {
    onQueue([&] { notificationFilterChain_.setNotificationFilterDelegate(delegate); });
}

void NotificationManager::cleanNotificationCampaignCache() {
    onQueue([&] {
        // The negated less-than returns on equal times: with a next time of 1000, a clock reading
        // of 1000 cleans nothing, while 1000.5 goes on.
        if (!(nextTimeBeforeCleaningFiltersCampaign_ < timeProvider_->getTime())) return;
        if (!campaignDatabaseHolder_->cleanEndedCampaigns()) return;
        // The clock is read again after the clean-up, so the hour counts from its end; a clean-up
        // ending at 5000 stores 8600.
        nextTimeBeforeCleaningFiltersCampaign_ = timeProvider_->getTime() + kCleanUpInterval;
        // Stored and committed at once rather than left to save(), which writes nothing until the
        // manager is loaded.
        dataHolder_->putDouble(KEY_CLEAN_FILTERS_CAMPAIGN, nextTimeBeforeCleaningFiltersCampaign_);
        dataHolder_->apply();
    });
}

bool NotificationManager::testNotificationFilters(const std::shared_ptr<PlaceNotification>& placeNotification) {
    return onQueue([&] { return notificationFilterChain_.createNewNotification(placeNotification); });
}

bool NotificationManager::testNotificationFiltersCampaign(const std::shared_ptr<PlaceNotification>& placeNotification) {
    return onQueue([&] { return notificationFilterChainCampaign_.createNewNotification(placeNotification); });
}

bool NotificationManager::isSoundAuthorized() {
    return onQueue([&] { return soundNotificationParameter_.authorized(); });
}

std::string NotificationManager::getSoundFile() {
    return onQueue([&] { return soundNotificationParameter_.file(); });
}

std::shared_ptr<platform::NotificationCenter> NotificationManager::getNotificationCenter() const {
    // Not routed through onQueue, because it reads only the installed services and no manager
    // state.
    const auto services = platform::installedServices();
    return services ? services->notifications : nullptr;
}

void NotificationManager::addPlaceResult(const std::shared_ptr<PlaceResult>& placeResult) {
    // A null listener is dropped before queueing, so placeResults_ never receives a null from this
    // method.
    if (!placeResult) return;
    onQueue([&] { placeResults_.push_back(placeResult); });
}

void NotificationManager::registerNotificationBuilder(std::shared_ptr<NotificationBuilder> notificationBuilder) {
    // Unlike setTimeProvider, there is no null check here: a null builder is stored.
    onQueue([&] { notificationBuilder_ = std::move(notificationBuilder); });
}

void NotificationManager::registerNotificationTask(std::shared_ptr<NotificationTask> notificationTask) {
    onQueue([&] { notificationTask_ = std::move(notificationTask); });
}

void NotificationManager::enableDemoAccessibility() {
    onQueue([&] { contentReader_->enableAccessibility(); });
}

void NotificationManager::disableDemoAccessibility() {
    onQueue([&] { contentReader_->disableAccessibility(); });
}

void NotificationManager::registerPlaceJsonManager(std::shared_ptr<PlaceJsonManager> placeJsonManager) {
    // Virtual, so a subclass can react when a JSON manager is registered.
    onQueue([&] { placeJsonManager_ = std::move(placeJsonManager); });
}

void NotificationManager::reset() {
    onQueue([&] {
        notificationFilterChain_.reset();
        notificationFilterChainCampaign_.reset();
        // Back to -1, so the first cleanNotificationCampaignCache after a reset tries a clean-up.
        nextTimeBeforeCleaningFiltersCampaign_ = -1.0;
        campaignDatabaseHolder_->deleteAll();
        // The subclass's save() runs inside this queued block. Its own onQueue runs inline because
        // the caller is already on the queue.
        save();
    });
}

void NotificationManager::save() {
    onQueue([&] {
        // Until loaded, the chains and the clean-up time have not been read back, so writing them
        // here would replace the stored state.
        if (!isLoaded_) return;
        dataHolder_->putDouble(KEY_CLEAN_FILTERS_CAMPAIGN, nextTimeBeforeCleaningFiltersCampaign_);
        auto globalFilters = notificationFilterChain_.getActiveList();
        // Global filters write into dataHolder_, which apply() commits below. Campaign filters
        // write into the capping store, which that apply() does not cover.
        for (auto& filter : globalFilters) filter.save(dataHolder_);
        auto campaignFilters = notificationFilterChainCampaign_.getActiveList();
        for (auto& filter : campaignFilters) filter.save(campaignDatabaseHolder_);
        dataHolder_->apply();
    });
}

} // namespace orvane

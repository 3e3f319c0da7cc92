/*
 * Wraps one MultiNotificationManager as the enter-notification manager. Construction wires its
 * filters and lists it as the only notification manager. The foreground and demo flags, the in-app
 * action ids and their loaded flag are read and written inside the multi manager's onQueue. The
 * ids are read once from dataHolder_ under keyActionIds and written back after each change.
 * Background contents are narrowed to place notifications and handed to the multi manager for
 * treatment.
 */
#include "OrvaneActions/notification/EnterGlobalNotificationManager.hpp"

#include "OrvaneActions/notification/filters/NotificationFilterSpamMaxFilter.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterSpamRegionFilter.hpp"
#include "OrvaneActions/notification/filters/campaign/NotificationFilterCampaignCooldownTimer.hpp"
#include "OrvaneActions/notification/filters/campaign/NotificationFilterCampaignSpamMax.hpp"
#include "OrvaneActions/utils/notification/LocalNotificationParser.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/KeyValueStore.hpp"
#include "platform/Platform.hpp"

#include <unordered_set>

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/notification/EnterGlobalNotificationManager";

// Null when the platform offers no key-value stores; otherwise the suite named by kDataStoreSuite.
std::shared_ptr<platform::KeyValueStore> dataStore() {
    const auto services = platform::services();
    return services->keyValueStores ? services->keyValueStores->suite(EnterGlobalNotificationManager::kDataStoreSuite)
                                    : nullptr;
}

} // namespace

std::shared_ptr<EnterGlobalNotificationManager> EnterGlobalNotificationManager::create(
    std::shared_ptr<LocalNotificationParser> localNotificationParser,
    std::shared_ptr<DataHolderUserDefaults> dataHolder, std::shared_ptr<NotificationTask> notificationTask) {
    // Builds the multi manager over that store and the given task, then goes through the other
    // create.
    return create(MultiNotificationManager::create(dataStore(), std::move(notificationTask)),
                  std::move(localNotificationParser), std::move(dataHolder));
}

std::shared_ptr<EnterGlobalNotificationManager> EnterGlobalNotificationManager::create(
    std::shared_ptr<MultiNotificationManager> multiNotificationManager,
    std::shared_ptr<LocalNotificationParser> localNotificationParser,
    std::shared_ptr<DataHolderUserDefaults> dataHolder) {
    return std::shared_ptr<EnterGlobalNotificationManager>(new EnterGlobalNotificationManager(
        std::move(multiNotificationManager), std::move(localNotificationParser), std::move(dataHolder)));
}

EnterGlobalNotificationManager::EnterGlobalNotificationManager(
    std::shared_ptr<MultiNotificationManager> multiNotificationManager,
    std::shared_ptr<LocalNotificationParser> localNotificationParser,
    std::shared_ptr<DataHolderUserDefaults> dataHolder)
    : multiNotificationManager_(std::move(multiNotificationManager)),
      localNotificationParser_(std::move(localNotificationParser)),
      dataHolder_(std::move(dataHolder)),
      notificationFilterDisabled_(std::make_shared<NotificationFilterDisabled>()),
      notificationFilterReccurence_(std::make_shared<NotificationFilterRecurrence>()) {
    // The disabled filter starts with its flag set; only updateParameters changes it afterwards.
    notificationFilterDisabled_->setIsDisabled(true);
    configureGlobalNotificationFilters();
    configureNotificationCampaignsFilters();
    // As the sole entry, every loop over the notification managers reaches just the multi manager.
    notificationManagers_.push_back(multiNotificationManager_);
}

void EnterGlobalNotificationManager::configureGlobalNotificationFilters() {
    // The disabled and recurrence filters become the default strategies, while the spam filters,
    // the first one bounded by kSpamMaxNotifications within kSpamMaxLapseTime, are registered as
    // ordinary global filters.
    multiNotificationManager_->configureDefaultStrategiesFilters(
        {NotificationManager::GlobalFilter(notificationFilterDisabled_),
         NotificationManager::GlobalFilter(notificationFilterReccurence_)});
    multiNotificationManager_->registerNotificationFilter(NotificationManager::GlobalFilter(
        std::make_shared<NotificationFilterSpamMaxFilter>(kSpamMaxNotifications, kSpamMaxLapseTime)));
    multiNotificationManager_->registerNotificationFilter(
        NotificationManager::GlobalFilter(std::make_shared<NotificationFilterSpamRegionFilter>()));
}

void EnterGlobalNotificationManager::configureNotificationCampaignsFilters() {
    multiNotificationManager_->registerNotificationFilterCampaign(
        NotificationManager::CampaignFilter(std::make_shared<NotificationFilterCampaignCooldownTimer>()));
    multiNotificationManager_->registerNotificationFilterCampaign(
        NotificationManager::CampaignFilter(std::make_shared<NotificationFilterCampaignSpamMax>()));
}

bool EnterGlobalNotificationManager::isDemoAccessibilityEnable() {
    return multiNotificationManager_->onQueue([&] { return isDemoAccessibilityEnabled_; });
}

std::vector<std::shared_ptr<NotificationManager>> EnterGlobalNotificationManager::getNotificationManagers() {
    // The vector is copied out under the queue so that callers such as addPlaceResult can iterate
    // without holding it.
    return multiNotificationManager_->onQueue([&] { return notificationManagers_; });
}

std::vector<std::string> EnterGlobalNotificationManager::getInAppActionIds() {
    return multiNotificationManager_->onQueue([&] { return inAppActionIds_; });
}

bool EnterGlobalNotificationManager::getIsInForeground() {
    return multiNotificationManager_->onQueue([&] { return isInForeground_; });
}

bool EnterGlobalNotificationManager::getIsLoaded() {
    return multiNotificationManager_->onQueue([&] { return isLoaded_; });
}

void EnterGlobalNotificationManager::proximityContentsInForeground(const std::vector<PlaceContentPtr>& contents) {
    multiNotificationManager_->onQueue([&] {
        // Loading first sets isLoaded_, without which saveIds would write nothing, and keeps a
        // later first load from overwriting the new ids.
        loadIds();
        // The ids are replaced outright by the place ids of the non-null contents, in order,
        // duplicates kept.
        inAppActionIds_.clear();
        for (const auto& content : contents) {
            if (content) inAppActionIds_.push_back(content->getPlaceId());
        }
        saveIds();
    });
}

void EnterGlobalNotificationManager::proximityContentsInBackground(const std::vector<PlaceContentPtr>& contents) {
    multiNotificationManager_->onQueue([&] {
        loadIds();
        // Drops the stored ids whose place is no longer among the contents before they are saved.
        cleanInAppActions(contents);
        saveIds();
        MultiNotificationManager::Notifications notifications;
        notifications.reserve(contents.size());
        for (const auto& content : contents) {
            // A null content fails the cast and the content check alike, so it is skipped without
            // a log.
            if (auto notification = std::dynamic_pointer_cast<PlaceNotification>(content)) {
                notifications.push_back(std::move(notification));
            } else if (content) {
                GlobalLogger::shared().debug(
                    [&] {
                        return LogItems{"not a place notification, left out of the notifications: ",
                                        content->description()};
                    },
                    kLogSource, "proximityContentsInBackground(contents:)", __LINE__);
            }
        }
        // The multi manager loads its own state before treating the batch.
        multiNotificationManager_->load();
        multiNotificationManager_->multiTreatment(notifications);
    });
}

std::vector<PlaceContentPtr> EnterGlobalNotificationManager::cleanContents(
    const std::vector<PlaceContentPtr>& contents) {
    // Returns the contents unchanged, as a copy.
    return contents;
}

void EnterGlobalNotificationManager::cleanInAppActions(const std::vector<PlaceContentPtr>& contents) {
    multiNotificationManager_->onQueue([&] {
        std::unordered_set<std::string> placeIds;
        for (const auto& content : contents) {
            if (content) placeIds.insert(content->getPlaceId());
        }
        // For example, ids [p1, p2, p3] against contents of places p2 and p4 leave [p2]; order is
        // kept and p4 is not added.
        std::erase_if(inAppActionIds_, [&](const std::string& id) { return placeIds.count(id) == 0; });
    });
}

void EnterGlobalNotificationManager::onAppInForeground() {
    multiNotificationManager_->onQueue([&] {
        // The flag is set before the multi manager is told, inside the same queued call.
        isInForeground_ = true;
        multiNotificationManager_->onAppInForeground();
    });
}

void EnterGlobalNotificationManager::onAppInBackground() {
    multiNotificationManager_->onQueue([&] {
        isInForeground_ = false;
        multiNotificationManager_->onAppInBackground();
    });
}

void EnterGlobalNotificationManager::load() {
    multiNotificationManager_->onQueue([&] { loadIds(); });
}

void EnterGlobalNotificationManager::save() {
    multiNotificationManager_->onQueue([&] { saveIds(); });
}

void EnterGlobalNotificationManager::loadIds() {
    // isLoaded_ is set even when there is no dataHolder_ or nothing stored, so reading happens at
    // most once per manager.
    if (isLoaded_) return;
    isLoaded_ = true;
    if (!dataHolder_) return;
    // When nothing comes back the ids already in memory are kept.
    if (auto stored = dataHolder_->loadCodableObject<std::vector<std::string>>(keyActionIds)) {
        inAppActionIds_ = std::move(*stored);
    }
}

void EnterGlobalNotificationManager::saveIds() {
    // Without a prior load, saving would replace the stored ids with a list that never saw them.
    if (!isLoaded_ || !dataHolder_) return;
    dataHolder_->saveCodableObject(keyActionIds, inAppActionIds_);
}

void EnterGlobalNotificationManager::reset() {
    multiNotificationManager_->reset();
}

void EnterGlobalNotificationManager::updateParameters(
    std::shared_ptr<EnterGlobalNotificationManagerParameters> parameters) {
    // A null parameters object changes nothing and never enters the queue.
    if (!parameters) return;
    multiNotificationManager_->onQueue([&] {
        GlobalLogger::shared().debug([] { return LogItems{"update of the enter notification process in progress"}; },
                                     kLogSource, "updateParameters(parameters:)", __LINE__);
        // An active enter notification clears the flag: isEnterNotificationActive true gives
        // setIsDisabled(false).
        notificationFilterDisabled_->setIsDisabled(!parameters->isEnterNotificationActive);
        multiNotificationManager_->setAccumulateNotifs(parameters->accumulateNotifs);
        multiNotificationManager_->updateParameters(parameters->notificationManagerParameters);
    });
}

void EnterGlobalNotificationManager::addPlaceResult(const std::shared_ptr<PlaceResult>& placeResult) {
    // Works on the copy taken under the queue, calling each manager outside it.
    for (const auto& manager : getNotificationManagers()) manager->addPlaceResult(placeResult);
}

void EnterGlobalNotificationManager::addNotificationFilter(const NotificationManager::GlobalFilter& filter) {
    multiNotificationManager_->addNotificationFilter(filter);
}

void EnterGlobalNotificationManager::registerNotificationFilter(const NotificationManager::GlobalFilter& filter) {
    multiNotificationManager_->registerNotificationFilter(filter);
}

void EnterGlobalNotificationManager::setEnterNotificationFilterDelegate(
    const std::shared_ptr<NotificationFilterDelegate>& delegate) {
    multiNotificationManager_->setNotificationFilterDelegate(delegate);
}

void EnterGlobalNotificationManager::registerEnterNotificationBuilder(
    std::shared_ptr<NotificationBuilder> notificationBuilder) {
    multiNotificationManager_->registerNotificationBuilder(std::move(notificationBuilder));
}

void EnterGlobalNotificationManager::registerEnterNotificationTask(std::shared_ptr<NotificationTask> notificationTask) {
    multiNotificationManager_->registerNotificationTask(std::move(notificationTask));
}

void EnterGlobalNotificationManager::enableDemoAccessibility() {
    multiNotificationManager_->onQueue([&] {
        isDemoAccessibilityEnabled_ = true;
        for (const auto& manager : notificationManagers_) manager->enableDemoAccessibility();
    });
}

void EnterGlobalNotificationManager::disableDemoAccessibility() {
    multiNotificationManager_->onQueue([&] {
        isDemoAccessibilityEnabled_ = false;
        for (const auto& manager : notificationManagers_) manager->disableDemoAccessibility();
    });
}

void EnterGlobalNotificationManager::registerPlaceJsonManager(
    const std::shared_ptr<PlaceJsonManager>& placeJsonManager) {
    for (const auto& manager : getNotificationManagers()) manager->registerPlaceJsonManager(placeJsonManager);
}

std::shared_ptr<platform::NotificationCenter> EnterGlobalNotificationManager::getNotificationCenter() const {
    return multiNotificationManager_->getNotificationCenter();
}

void EnterGlobalNotificationManager::notifyDisplayToNotificationManager(const std::optional<nlohmann::json>& userInfo) {
    // Anything but an object whose place-notification key holds a string is ignored.
    if (!userInfo || !userInfo->is_object()) return;
    const auto found = userInfo->find(NotificationManager::KEY_PLACE_NOTIFICATION_JSON);
    if (found == userInfo->end() || !found->is_string()) return;
    // The text is copied out before entering the queue.
    const auto text = found->get<std::string>();
    multiNotificationManager_->onQueue([&] {
        const auto jsonManager = multiNotificationManager_->getPlaceJsonManager();
        // Without a registered json manager the display is dropped.
        if (!jsonManager) return;
        if (auto notification =
                std::dynamic_pointer_cast<PlaceNotification>(jsonManager->jsonToPlaceInformation(text))) {
            // Only a text that parses to a PlaceNotification finalizes the process; other results
            // are discarded.
            multiNotificationManager_->finalizeNotificationProcess(notification);
        }
    });
}

void EnterGlobalNotificationManager::configureFakeDwellTime(bool enable, int delay) {
    // Forwarded directly, without going through the queue.
    multiNotificationManager_->configureFakeDwellTime(enable, delay);
}

void EnterGlobalNotificationManager::configureFakeCumul(bool enable, bool value) {
    multiNotificationManager_->configureFakeCumul(enable, value);
}

} // namespace orvane

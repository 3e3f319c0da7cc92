#pragma once

#include "OrvaneActions/model/NotificationBuilder.hpp"
#include "OrvaneActions/model/NotificationTask.hpp"
#include "OrvaneActions/model/PlaceJsonManager.hpp"
#include "OrvaneActions/model/PlaceNotification.hpp"
#include "OrvaneActions/model/PlaceResult.hpp"
#include "OrvaneActions/model/db/CampaignDatabaseHolder.hpp"
#include "OrvaneActions/notification/filters/AnyNotificationFilter.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterChain.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterDelegate.hpp"
#include "OrvaneActions/notification/updater/SoundNotificationParameter.hpp"
#include "OrvaneActions/utils/ContentReader.hpp"
#include "OrvaneCommon/DataHolderUserDefaults.hpp"
#include "OrvaneCommon/DispatchQueue.hpp"
#include "OrvaneCommon/ResetDelegate.hpp"
#include "OrvaneCommon/TimeProvider.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class KeyValueStore;
class NotificationCenter;
} // namespace platform

namespace orvane {

// What every notification manager owns to decide on and produce a local
// notification: the global filter chain with the key-value holder of its
// filters' state (over the STANDARD store), the campaign chain with the
// capping store, the speech reader, the notification builder and task, the
// host's place JSON manager, a clock, the sound settings and the listeners
// told of each finalised notification. It saves and resets both chains and
// cleans the capping store of ended campaigns, at most once an hour after a
// clean-up that deleted rows.
//
// Threads: every public operation runs on the manager's serial queue, by
// sync (inline when the caller already runs on it), so the manager's state
// is touched by one thread at a time whatever thread calls. Answers that
// reach the manager later (the notification task's callback, the
// notification centre's) are queued onto it.
class NotificationManager : public ResetDelegate {
public:
    using GlobalChain = NotificationFilterChain<DataHolderUserDefaults>;
    using CampaignChain = NotificationFilterChain<CampaignDatabaseHolder>;
    using GlobalFilter = AnyNotificationFilter<DataHolderUserDefaults>;
    using CampaignFilter = AnyNotificationFilter<CampaignDatabaseHolder>;

    // User-info key whose value true marks a notification the kit scheduled.
    static constexpr const char* KEY_NOTIFICATION_MANAGER_SOURCE =
        "com.tandrel.notification.manager.NotificationManagerSource";
    // User-info key of the place notification as JSON text.
    static constexpr const char* KEY_PLACE_NOTIFICATION_JSON = "com.tandrel.notification.manager.jsonPlaceNotification";
    // Key of the next clean-up time of ended campaigns in the global holder.
    static constexpr const char* KEY_CLEAN_FILTERS_CAMPAIGN = "clean-filters-campaign";
    static constexpr const char* IS_NOTIFICATION_LAUNCHED_KEY = "isNotificationInProgress";
    // What stands before the identifier when the application has no bundle id.
    static constexpr const char* kDefaultBundleIdentifier = "vaylo";
    // The time between two clean-ups of ended campaigns that deleted rows.
    static constexpr double kCleanUpInterval = 3600.0;

    ~NotificationManager() override = default;
    NotificationManager(const NotificationManager&) = delete;
    NotificationManager& operator=(const NotificationManager&) = delete;

    const std::string& getDataPrefix() const { return dataPrefix_; }
    std::string getKeyUILocalNotification();
    // The application's bundle id (or "vaylo"), ".", then the subclass's identifier.
    std::string getNotificationIdentifier();
    double getNextTimeBeforeCleaningFiltersCampaign();
    bool getIsLoaded();
    std::shared_ptr<ContentReader> getContentReader();
    std::shared_ptr<PlaceJsonManager> getPlaceJsonManager();
    std::shared_ptr<NotificationTask> getNotificationTask();
    std::shared_ptr<NotificationBuilder> getNotificationBuilder();
    std::shared_ptr<TimeProvider> getTimeProvider();
    // Replaces the clock of the manager's own decisions (the filters keep theirs).
    void setTimeProvider(std::shared_ptr<TimeProvider> timeProvider);
    std::vector<std::shared_ptr<PlaceResult>> getPlaceResults();
    const std::shared_ptr<DataHolderUserDefaults>& getDataHolder() const { return dataHolder_; }
    const std::shared_ptr<CampaignDatabaseHolder>& getCampaignDatabaseHolder() const { return campaignDatabaseHolder_; }

    // The chains themselves. REQUIRES: used on the manager's queue, or while no
    // other thread uses the manager (setting it up).
    GlobalChain& getNotificationFilterChain() { return notificationFilterChain_; }
    CampaignChain& getNotificationFilterChainCampaign() { return notificationFilterChainCampaign_; }

    // Each filter becomes a default filter of the global chain (always
    // active; no check for duplicates).
    void configureDefaultStrategiesFilters(const std::vector<GlobalFilter>& filters);
    // Each filter goes into the global chain's stock (activated by settings).
    void configureStrategiesFilters(const std::vector<GlobalFilter>& filters);
    // Appended to the global chain's default list only.
    void addNotificationFilter(const GlobalFilter& filter);
    template <typename F>
        requires std::derived_from<F, NotificationFilter<DataHolderUserDefaults>>
    void addNotificationFilter(std::shared_ptr<F> filter) { addNotificationFilter(GlobalFilter(std::move(filter))); }
    // Into the global chain's stock.
    void registerNotificationFilter(const GlobalFilter& filter);
    template <typename F>
        requires std::derived_from<F, NotificationFilter<DataHolderUserDefaults>>
    void registerNotificationFilter(std::shared_ptr<F> filter) {
        registerNotificationFilter(GlobalFilter(std::move(filter)));
    }
    // A default filter of the campaign chain: always active.
    void registerNotificationFilterCampaign(const CampaignFilter& filter);
    // Appended to the campaign chain's default list only (active after its
    // next settings update).
    void addFilterCampaign(const CampaignFilter& filter);
    // The global chain's delegate (held weakly); the campaign chain has none.
    void setNotificationFilterDelegate(const std::shared_ptr<NotificationFilterDelegate>& delegate);

    // Deletes the capping rows of ended campaigns when the next clean-up time
    // has passed (strictly); when rows were deleted, the next time is an hour
    // on, stored at once. Otherwise nothing moves, so the next call tries again.
    void cleanNotificationCampaignCache();

    bool testNotificationFilters(const std::shared_ptr<PlaceNotification>& placeNotification);
    bool testNotificationFiltersCampaign(const std::shared_ptr<PlaceNotification>& placeNotification);

    bool isSoundAuthorized();
    std::string getSoundFile();
    // The installed platform's notification centre; null where it has none.
    std::shared_ptr<platform::NotificationCenter> getNotificationCenter() const;

    // Appended to the listeners told of each finalised notification (no
    // check for duplicates); the speech reader stays first.
    void addPlaceResult(const std::shared_ptr<PlaceResult>& placeResult);
    // null: no builder, so nothing can be scheduled.
    void registerNotificationBuilder(std::shared_ptr<NotificationBuilder> notificationBuilder);
    void registerNotificationTask(std::shared_ptr<NotificationTask> notificationTask);
    // Speech on (audio prepared) or off, stored and synchronised by the reader.
    void enableDemoAccessibility();
    void disableDemoAccessibility();
    virtual void registerPlaceJsonManager(std::shared_ptr<PlaceJsonManager> placeJsonManager);

    // Runs `work` on the manager's queue (inline when the caller already runs
    // there) and answers its result. The facade runs its own state changes
    // here, so that they and the manager's never run at once.
    template <typename F>
    auto onQueue(F&& work) -> std::invoke_result_t<F> {
        return queue_->syncResult(std::forward<F>(work));
    }

    // Both chains reset, the clean-up time back to -1, the capping table
    // emptied, then save() (the subclass's).
    void reset() override;
    // Nothing until loaded. Then the clean-up time and the state of the
    // active filters of both chains, and the global holder committed.
    virtual void save();

protected:
    // `userDefaults` is the store of the speech reader's settings; the global
    // chain's holder is over the STANDARD store whatever it is.
    NotificationManager(std::shared_ptr<platform::KeyValueStore> userDefaults, std::string dataPrefix,
                        std::string keyUILocalNotification, const std::string& notificationIdentifier,
                        std::shared_ptr<NotificationTask> notificationTask);

    // Queues `work` to run on the manager's queue later.
    void later(std::function<void()> work) { queue_->async(std::move(work)); }

    // The state below is the manager's queue's.
    const std::string dataPrefix_;
    std::string keyUILocalNotification_;
    std::string notificationIdentifier_;
    double nextTimeBeforeCleaningFiltersCampaign_ = -1.0;
    const std::shared_ptr<DataHolderUserDefaults> dataHolder_;
    const std::shared_ptr<CampaignDatabaseHolder> campaignDatabaseHolder_;
    bool isNotificationInProgress_ = false;
    std::optional<std::string> notificationToFinalise_;
    bool isLoaded_ = false;
    std::shared_ptr<ContentReader> contentReader_;
    GlobalChain notificationFilterChain_;
    CampaignChain notificationFilterChainCampaign_;
    std::shared_ptr<PlaceJsonManager> placeJsonManager_;
    std::shared_ptr<NotificationTask> notificationTask_;
    std::shared_ptr<NotificationBuilder> notificationBuilder_;
    std::shared_ptr<TimeProvider> timeProvider_;
    SoundNotificationParameter soundNotificationParameter_;
    std::vector<std::shared_ptr<PlaceResult>> placeResults_;

private:
    // Declared last: destroyed first, so no queued work outlives the state.
    const std::shared_ptr<DispatchQueue> queue_;
};

} // namespace orvane

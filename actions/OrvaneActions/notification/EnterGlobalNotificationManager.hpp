#pragma once

#include "OrvaneActions/model/NotificationBuilder.hpp"
#include "OrvaneActions/model/NotificationTask.hpp"
#include "OrvaneActions/model/NotifyDisplayToNotificationManagerProtocol.hpp"
#include "OrvaneActions/model/PlaceJsonManager.hpp"
#include "OrvaneActions/model/PlaceResult.hpp"
#include "OrvaneActions/notification/MultiNotificationManager.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterDisabled.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterRecurrence.hpp"
#include "OrvaneActions/notification/updater/EnterGlobalNotificationManagerParameters.hpp"
#include "OrvaneCommon/AppStateDelegate.hpp"
#include "OrvaneCommon/DataHolderUserDefaults.hpp"
#include "OrvaneCommon/InProximityInBackgroundDelegate.hpp"
#include "OrvaneCommon/InProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/ParameterUpdater.hpp"
#include "OrvaneCommon/ResetDelegate.hpp"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class NotificationCenter;
}

namespace orvane {

class LocalNotificationParser;

// The host's entry to the notification side: one consumer of the contents in
// proximity, in both application states. Background contents become local
// notifications through the multi-notification manager it builds; the place
// ids of foreground contents are kept as in-app action ids (in the host's
// holder, under keyActionIds, read at the first list and written after each).
//
// Filters: the global chain starts with the disabled switch (on: nothing is
// notified until settings arrive) and the campaign-interval recurrence as
// default filters, the count (3 per hour) and region filters in stock for
// the settings to activate; the campaign chain has the cool-down and the cap
// (largest maximum), always active.
//
// Threads: every operation may be called from any thread; its state changes
// run on the manager's queue (NotificationManager::onQueue). Made by create().
class EnterGlobalNotificationManager final : public InProximityInForegroundDelegate,
                                             public InProximityInBackgroundDelegate,
                                             public AppStateDelegate,
                                             public ResetDelegate,
                                             public ParameterUpdater<EnterGlobalNotificationManagerParameters>,
                                             public NotifyDisplayToNotificationManagerProtocol {
public:
    static constexpr const char* keyActionIds = "com.tandrel.globalNotificationManager.actionIds";
    // The suite of the speech reader's settings.
    static constexpr const char* kDataStoreSuite = "com.orvane.enterNotif.dataStore";
    // The count filter's limits until settings say otherwise.
    static constexpr int kSpamMaxNotifications = 3;
    static constexpr double kSpamMaxLapseTime = 3600.0;

    // The host's entry point: builds the multi-notification manager over the
    // suite store kDataStoreSuite with `notificationTask`.
    static std::shared_ptr<EnterGlobalNotificationManager> create(
        std::shared_ptr<LocalNotificationParser> localNotificationParser,
        std::shared_ptr<DataHolderUserDefaults> dataHolder, std::shared_ptr<NotificationTask> notificationTask);
    // Over a manager the caller built. REQUIRES: no argument is null.
    static std::shared_ptr<EnterGlobalNotificationManager> create(
        std::shared_ptr<MultiNotificationManager> multiNotificationManager,
        std::shared_ptr<LocalNotificationParser> localNotificationParser,
        std::shared_ptr<DataHolderUserDefaults> dataHolder);

    bool isDemoAccessibilityEnable();
    const std::shared_ptr<NotificationFilterDisabled>& getNotificationFilterDisabled() const {
        return notificationFilterDisabled_;
    }
    const std::shared_ptr<NotificationFilterRecurrence>& getNotificationFilterReccurence() const {
        return notificationFilterReccurence_;
    }
    std::vector<std::shared_ptr<NotificationManager>> getNotificationManagers();
    std::vector<std::string> getInAppActionIds();
    bool getIsInForeground();
    bool getIsLoaded();
    const std::shared_ptr<LocalNotificationParser>& getLocalNotificationParser() const {
        return localNotificationParser_;
    }
    // Never null.
    const std::shared_ptr<MultiNotificationManager>& getMultiNotificationManager() const {
        return multiNotificationManager_;
    }

    void proximityContentsInForeground(const std::vector<PlaceContentPtr>& contents) override;
    void proximityContentsInBackground(const std::vector<PlaceContentPtr>& contents) override;
    // Answers `contents` unchanged (nothing calls it).
    std::vector<PlaceContentPtr> cleanContents(const std::vector<PlaceContentPtr>& contents);
    // Keeps the in-app ids whose place is among `contents`, in their order.
    void cleanInAppActions(const std::vector<PlaceContentPtr>& contents);

    void onAppInForeground() override;
    void onAppInBackground() override;
    void load();
    void save();
    // Resets the manager and every filter (the disabled switch turns off);
    // the in-app ids stay.
    void reset() override;
    void updateParameters(std::shared_ptr<EnterGlobalNotificationManagerParameters> parameters) override;

    void addPlaceResult(const std::shared_ptr<PlaceResult>& placeResult);
    template <typename F>
        requires std::derived_from<F, NotificationFilter<DataHolderUserDefaults>>
    void addNotificationFilter(std::shared_ptr<F> filter) {
        multiNotificationManager_->addNotificationFilter(std::move(filter));
    }
    template <typename F>
        requires std::derived_from<F, NotificationFilter<DataHolderUserDefaults>>
    void registerNotificationFilter(std::shared_ptr<F> filter) {
        multiNotificationManager_->registerNotificationFilter(std::move(filter));
    }
    void addNotificationFilter(const NotificationManager::GlobalFilter& filter);
    void registerNotificationFilter(const NotificationManager::GlobalFilter& filter);
    void setEnterNotificationFilterDelegate(const std::shared_ptr<NotificationFilterDelegate>& delegate);
    void registerEnterNotificationBuilder(std::shared_ptr<NotificationBuilder> notificationBuilder);
    void registerEnterNotificationTask(std::shared_ptr<NotificationTask> notificationTask);
    void enableDemoAccessibility();
    void disableDemoAccessibility();
    void registerPlaceJsonManager(const std::shared_ptr<PlaceJsonManager>& placeJsonManager);
    std::shared_ptr<platform::NotificationCenter> getNotificationCenter() const;
    // A displayed notification's user info: the place notification it carries
    // as JSON text is finalised by the manager.
    void notifyDisplayToNotificationManager(const std::optional<nlohmann::json>& userInfo) override;
    void configureFakeDwellTime(bool enable, int delay);
    void configureFakeCumul(bool enable, bool value);

private:
    EnterGlobalNotificationManager(std::shared_ptr<MultiNotificationManager> multiNotificationManager,
                                   std::shared_ptr<LocalNotificationParser> localNotificationParser,
                                   std::shared_ptr<DataHolderUserDefaults> dataHolder);

    void configureGlobalNotificationFilters();
    void configureNotificationCampaignsFilters();
    // REQUIRES (both): on the manager's queue.
    void loadIds();
    void saveIds();

    const std::shared_ptr<MultiNotificationManager> multiNotificationManager_;
    const std::shared_ptr<LocalNotificationParser> localNotificationParser_;
    const std::shared_ptr<DataHolderUserDefaults> dataHolder_;
    const std::shared_ptr<NotificationFilterDisabled> notificationFilterDisabled_;
    const std::shared_ptr<NotificationFilterRecurrence> notificationFilterReccurence_;
    // The state below is the manager's queue's.
    bool isDemoAccessibilityEnabled_ = false;
    std::vector<std::shared_ptr<NotificationManager>> notificationManagers_;
    std::vector<std::string> inAppActionIds_;
    bool isInForeground_ = false;
    bool isLoaded_ = false;
};

} // namespace orvane

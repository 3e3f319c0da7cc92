#pragma once

#include "OrvaneActions/notification/ContentList.hpp"
#include "OrvaneActions/model/DisplayPlaceNotificationDelegate.hpp"
#include "OrvaneActions/model/PlaceInformation.hpp"
#include "OrvaneActions/model/PlaceNotification.hpp"
#include "OrvaneActions/model/PlaceNotificationImage.hpp"
#include "OrvaneActions/notification/NotificationManager.hpp"
#include "OrvaneActions/notification/NotificationManagerDataHolder.hpp"
#include "OrvaneActions/notification/updater/NotificationManagerParameters.hpp"
#include "OrvaneCommon/AppStateDelegate.hpp"
#include "OrvaneCommon/ParameterUpdater.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
struct NotificationContent;
struct NotificationError;
} // namespace platform

namespace orvane {

// Turns each new list of background contents into local notifications.
//
// A treatment (multiTreatment) compares the list with the one received the
// time before, by uniq id: pending notifications whose content is gone are
// cancelled (exit notifications excepted: their content is gone by nature),
// displayed ones are withdrawn by the place / kind / accumulate rule when
// both chains allow it, and each new entry content and each exit content
// just left is offered to the global chain, then the campaign chain, then
// handed to the notification task. The task calls back with the prepared
// notification; the manager schedules it with the platform's notification
// centre after its dwell time (whole seconds, at least one), request id the
// uniq id. Once the centre accepts it, a one-second notification is
// finalised (filters told of the creation, place-result listeners called,
// added to the displayed list) and a longer one waits in the to-finalise
// list until a load() finds it due. A refused request is one error line and
// is never counted as shown.
//
// Every change of a list is on disk before the manager's queue goes idle:
// the treatment and the app-state relays save at once; any other change (a
// finalisation, a request kept to finalise, the centre's answer narrowing
// the displayed list, the host's own calls) asks for one save, queued after
// the work already queued on the manager and shared by every change made
// before it runs.
//
// Four lists (received, redundant, displayed, to finalise) survive restarts
// as files of NotificationManagerDataHolder, written after each event once
// loaded. The lists are read and written only while a place JSON manager is
// registered (their entries are its JSON texts): they load at the first
// load() that finds one, keeping what was added meanwhile; reset() still
// writes four empty lists.
//
// The capping store's transaction (CampaignDatabaseHolder::batch) covers the
// campaign chain's decisions and records only: the global chain (and its
// delegate), the notification task, the centre and the place-result
// listeners are called with no transaction open, so that code the kit does
// not own never holds the store's write lock.
//
// Threads: see NotificationManager. The task's callback and the centre's
// answers are queued onto the manager's queue, so they run after the
// treatment that caused them, never inside it. Made by create().
class MultiNotificationManager final : public NotificationManager,
                                       public DisplayPlaceNotificationDelegate,
                                       public AppStateDelegate,
                                       public ParameterUpdater<NotificationManagerParameters>,
                                       public std::enable_shared_from_this<MultiNotificationManager> {
public:
    using Contents = std::vector<std::shared_ptr<PlaceInformation>>;
    using Notifications = std::vector<std::shared_ptr<PlaceNotification>>;

    // The shortest delay of a notification, in seconds.
    static constexpr int minDelayTimeForIos = 1;
    static constexpr const char* kDataPrefix = "com.tandrel.multiNotification.";
    static constexpr const char* kKeyUILocalNotification = "com.tandrel.uilocationnotification";
    static constexpr const char* kNotificationIdentifier = "ov.notification.multiNotificationManager";

    // `userDefaults` holds the speech reader's settings. Nothing is read yet:
    // the manager is not loaded.
    static std::shared_ptr<MultiNotificationManager> create(std::shared_ptr<platform::KeyValueStore> userDefaults,
                                                            std::shared_ptr<NotificationTask> notificationTask);

    // The host's switches (kept in memory only).
    bool getAccumulateNotifs();
    void setAccumulateNotifs(bool accumulate);
    // When enabled, `delay` seconds (at least one) replaces every computed
    // delay of two seconds or more.
    void configureFakeDwellTime(bool enable, int delay);
    // When enabled, `value` replaces the accumulate switch.
    void configureFakeCumul(bool enable, bool value);

    // The lists as they stand.
    Contents getLastReceivedContent();
    Contents getRedundantContent();
    Contents getLastDisplayedContent();
    Contents getContentToFinalise();
    bool isNotificationDisplayed();
    int notificationDisplayedCount();
    bool isRedondant(const std::shared_ptr<PlaceInformation>& placeInformation);
    // Replaces the received list; writes nothing.
    void save(const Contents& receivedContent);

    // Loads when needed, then treats `placesNotification`; answers how many
    // contents were handed to the notification task.
    int proximityContentsInBackground(const Notifications& placesNotification);
    int multiTreatment(const Notifications& content);
    // Both chains, then the notification task; answers whether it was handed on.
    bool launchAlarmNotification(const std::shared_ptr<PlaceNotification>& nextPlaceNotification);
    void cancelPendingNoMorePresentIn(const std::vector<std::string>& receivedIds);
    void cancelCurrentNotificationIfNeeded(const std::shared_ptr<PlaceNotification>& placeNotification);
    Contents getDeletableDisplayedContent(const std::shared_ptr<PlaceInformation>& placeInformation);

    // Withdraws a displayed notification when both chains allow it; the
    // filters are told either way, then ended campaigns are cleaned.
    void cancelNotification(const std::shared_ptr<PlaceNotification>& placeNotification);
    bool canDeleteNotification(const std::shared_ptr<PlaceNotification>& placeNotification);
    void cancelPendingNotifications(const Notifications& placeNotifications);
    void cancelPendingNotificationsIds(const std::vector<std::string>& identifiers);
    // Asks the centre which notifications are still delivered; when it
    // answers, the displayed entries it no longer lists, and whose delivered
    // date has passed, leave the displayed list.
    void cleanDisplayedContent();

    // The task's callback (any thread): the notification is scheduled on the
    // manager's queue.
    void displayPlaceNotification(const std::shared_ptr<PlaceNotificationImage>& placeNotificationImage) override;
    void notify(const std::shared_ptr<PlaceNotificationImage>& placeNotificationImage);
    void notifyForIos10AndHigher(platform::NotificationContent content, const std::optional<std::string>& jsonContent,
                                 int delay, const std::string& uniqId, const std::string& groupId,
                                 const std::shared_ptr<PlaceNotification>& placeNotification);
    void addNotificationToFinalize(const std::shared_ptr<PlaceNotification>& placeNotification);
    void removeNotificationToFinalize(const std::shared_ptr<PlaceNotification>& placeNotification);
    void addDisplayedContent(const std::shared_ptr<PlaceNotification>& placeNotification);
    void removeDisplayedNotification(const std::shared_ptr<PlaceNotification>& placeNotification);
    // Finalises the content when its delivered date is at most a second ahead.
    void finalizeNotificationProcess(const std::shared_ptr<PlaceNotification>& placeNotification);
    void finalize(const std::shared_ptr<PlaceNotification>& placeNotification);
    void finalizeSystemPushProcess(const std::shared_ptr<PlaceNotification>& placeNotification);
    void startPushProcess(const std::shared_ptr<PlaceNotification>& placeNotification);
    // Declared for the host; does nothing.
    void notificationWillBeDisplayed(const std::optional<std::string>& identifier);

    void onAppInForeground() override;
    void onAppInBackground() override;
    // Narrows the displayed list, reads the state once (the lists once a JSON
    // manager is registered), then finalises what is due.
    void load();
    // Reads the filters' state and, with a JSON manager, the four lists.
    void reload();
    // A non-empty filter list rebuilds the global chain's active list.
    void updateParameters(std::shared_ptr<NotificationManagerParameters> parameters) override;

    void save() override;
    void reset() override;
    void registerPlaceJsonManager(std::shared_ptr<PlaceJsonManager> placeJsonManager) override;

private:
    MultiNotificationManager(std::shared_ptr<platform::KeyValueStore> userDefaults,
                             std::shared_ptr<NotificationTask> notificationTask);

    // The delay of a notification in whole seconds, at least one.
    int delayOf(const PlaceInformation& placeInformation) const;
    // Reads the four lists, merging what was added before.
    void loadLists();
    // The treatment itself.
    int treat(const Notifications& content);
    // Finalises, or keeps to finalise, the requests the centre accepted.
    void followUpAccepted();
    // Whether the content's delivered date is at most a second ahead (traced).
    bool isDue(const std::shared_ptr<PlaceNotification>& placeNotification);
    // A finalisation's two halves: the content leaves the to-finalise list
    // and both chains are told; then the listeners are told and it joins the
    // displayed list.
    void recordCreation(const std::shared_ptr<PlaceNotification>& placeNotification);
    void announce(const std::shared_ptr<PlaceNotification>& placeNotification);
    // Removes the downloaded images' folders of `content`'s attachments.
    static void removeImageFolders(const platform::NotificationContent& content);
    void onRequestAnswered(const std::shared_ptr<PlaceNotification>& placeNotification, int delay,
                           const std::optional<platform::NotificationError>& error);
    void narrowDisplayedContent(const std::vector<std::string>& deliveredIds);
    // The save of a change of a list, made once for the changes made before
    // it runs: it runs after the work already queued on the manager, unless
    // a save runs first.
    void requestSave();

    // The state below is the manager's queue's.
    const std::unique_ptr<NotificationManagerDataHolder> notificationManagerDataHolder_;
    Contents lastReceivedContent_;
    // These three are looked up by uniq id for each content treated,
    // withdrawn, scheduled or finalised.
    ContentList redundantContent_;
    ContentList lastDisplayedContent_;
    ContentList toFinalizeContent_;
    bool accumulateNotifs_ = false;
    bool fakeCumul_ = false;
    bool fakeCumulValue_ = false;
    bool fakeDwellTime_ = false;
    int fakeDwellTimeDelay_ = 0;
    // Whether the four lists were read (with a JSON manager).
    bool listsLoaded_ = false;
    // Whether a treatment replaced the received and redundant lists since start.
    bool treated_ = false;
    bool reportedNoCentre_ = false;
    bool saveRequested_ = false;
    // Requests the centre accepted, waiting for followUpAccepted().
    std::vector<std::pair<std::shared_ptr<PlaceNotification>, int>> accepted_;
};

} // namespace orvane

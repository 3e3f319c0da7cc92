/*
 * Turns contents in proximity into scheduled local notifications and keeps four lists about them:
 * the last received contents, the redundant ones (received again), the displayed notifications and
 * those waiting to be finalised. proximityContentsInBackground loads, then treat() sorts new
 * contents from redundant ones, gathers exit contents that have left, withdraws displayed
 * notifications and passes each candidate through the global and campaign filter chains before
 * handing it to the notification task. The task's result returns through displayPlaceNotification
 * and notify to the notification centre. The centre's answer leads, in onRequestAnswered and
 * followUpAccepted, to either the to-finalise list or an immediate record and announcement to the
 * place-result listeners. State is touched inside onQueue, centre callbacks come back through
 * later(), and writes to the store are coalesced by requestSave.
 */
#include "OrvaneActions/notification/MultiNotificationManager.hpp"

#include "OrvaneActions/inappaction/builder/AsyncTaskDownloadImage.hpp"

#include "OrvaneActions/extensions/ListDescription.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "platform/NotificationCenter.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/notification/MultiNotificationManager";
constexpr const char* kLineSeparator = "---------------------------------------------";

// A fixed message: nothing is built while debug lines are off.
void trace(const char* function, int line, const char* message) {
    GlobalLogger::shared().debug([&] { return LogItems{message}; }, kLogSource, function, line);
}

// The separator, the message, the separator.
template <typename Build>
void framed(const char* function, int line, Build&& build) {
    GlobalLogger::shared().debug([] { return LogItems{kLineSeparator}; }, kLogSource, function, line);
    GlobalLogger::shared().debug(std::forward<Build>(build), kLogSource, function, line);
    GlobalLogger::shared().debug([] { return LogItems{kLineSeparator}; }, kLogSource, function, line);
}

// Null-safe text for the log builders; a null entry reads "null".
std::string describe(const std::shared_ptr<PlaceInformation>& content) {
    return content ? content->description() : std::string("null");
}

// `list` becomes `loaded`, then the entries it held whose uniq id `loaded` lacks.
void mergeLoaded(ContentList& list, MultiNotificationManager::Contents loaded) {
    // Loaded entries come first and win on a shared uniq id, so stored data replaces what memory
    // held for the same id. For example, loaded [A, B] and list [B, C] give [A, B, C], with B
    // taken from the loaded list.
    ContentList merged(std::move(loaded));
    for (const auto& entry : list) {
        std::string uniqId = entry->getUniqId();
        if (!merged.holds(uniqId)) merged.add(entry, std::move(uniqId));
    }
    list = std::move(merged);
}

// A null entry gives an empty string, so the result keeps one id per position of `list`.
template <typename List>
std::vector<std::string> uniqIds(const List& list) {
    std::vector<std::string> ids;
    ids.reserve(list.size());
    for (const auto& entry : list) ids.push_back(entry ? entry->getUniqId() : std::string());
    return ids;
}

const char* flagText(bool value) {
    return value ? "true" : "false";
}

} // namespace

// Always held by a shared_ptr, because the callbacks below use shared_from_this and
// weak_from_this, which need an owning shared_ptr.
std::shared_ptr<MultiNotificationManager> MultiNotificationManager::create(
    std::shared_ptr<platform::KeyValueStore> userDefaults, std::shared_ptr<NotificationTask> notificationTask) {
    return std::shared_ptr<MultiNotificationManager>(
        new MultiNotificationManager(std::move(userDefaults), std::move(notificationTask)));
}

// The four lists' store starts empty; it is read only once a JSON manager is registered and load
// runs.
MultiNotificationManager::MultiNotificationManager(std::shared_ptr<platform::KeyValueStore> userDefaults,
                                                   std::shared_ptr<NotificationTask> notificationTask)
    : NotificationManager(std::move(userDefaults), kDataPrefix, kKeyUILocalNotification, kNotificationIdentifier,
                          std::move(notificationTask)),
      notificationManagerDataHolder_(std::make_unique<NotificationManagerDataHolder>()) {}

// Switches and accessors.

bool MultiNotificationManager::getAccumulateNotifs() {
    // Read inside onQueue so the value matches the queue's view of the switch.
    return onQueue([&] { return accumulateNotifs_; });
}

void MultiNotificationManager::setAccumulateNotifs(bool accumulate) {
    onQueue([&] { accumulateNotifs_ = accumulate; });
}

// Only delays of two seconds or more are replaced; see delayOf.
void MultiNotificationManager::configureFakeDwellTime(bool enable, int delay) {
    onQueue([&] {
        fakeDwellTime_ = enable;
        fakeDwellTimeDelay_ = delay;
    });
}

// While enabled, fakeCumulValue_ takes the place of accumulateNotifs_ when deletable notifications
// are chosen.
void MultiNotificationManager::configureFakeCumul(bool enable, bool value) {
    onQueue([&] {
        fakeCumul_ = enable;
        fakeCumulValue_ = value;
    });
}

MultiNotificationManager::Contents MultiNotificationManager::getLastReceivedContent() {
    return onQueue([&] { return lastReceivedContent_; });
}

MultiNotificationManager::Contents MultiNotificationManager::getRedundantContent() {
    return onQueue([&] { return redundantContent_.contents(); });
}

MultiNotificationManager::Contents MultiNotificationManager::getLastDisplayedContent() {
    return onQueue([&] { return lastDisplayedContent_.contents(); });
}

MultiNotificationManager::Contents MultiNotificationManager::getContentToFinalise() {
    return onQueue([&] { return toFinalizeContent_.contents(); });
}

bool MultiNotificationManager::isNotificationDisplayed() {
    return onQueue([&] { return !lastDisplayedContent_.empty(); });
}

int MultiNotificationManager::notificationDisplayedCount() {
    return onQueue([&] { return static_cast<int>(lastDisplayedContent_.size()); });
}

// A null argument answers false without entering the queue; the match is by uniq id.
bool MultiNotificationManager::isRedondant(const std::shared_ptr<PlaceInformation>& placeInformation) {
    if (!placeInformation) return false;
    return onQueue([&] { return redundantContent_.holds(placeInformation->getUniqId()); });
}

// Replaces only the in-memory list; nothing reaches the store until save().
void MultiNotificationManager::save(const Contents& receivedContent) {
    onQueue([&] { lastReceivedContent_ = receivedContent; });
}

void MultiNotificationManager::notificationWillBeDisplayed(const std::optional<std::string>& /*identifier*/) {}

// Saving, reset and the JSON manager.

void MultiNotificationManager::save() {
    // The flag is cleared first, so a requestSave made after this point schedules a new save.
    onQueue([&] {
        saveRequested_ = false;
        NotificationManager::save();
        // The lists are written only after they have been read at least once. Writing earlier
        // would replace the stored lists with the empty in-memory ones.
        if (!isLoaded_ || !listsLoaded_) return;
        notificationManagerDataHolder_->save(lastReceivedContent_);
        notificationManagerDataHolder_->saveRedundant(redundantContent_.contents());
        notificationManagerDataHolder_->saveDisplayedContent(lastDisplayedContent_.contents());
        notificationManagerDataHolder_->saveToFinaliseContent(toFinalizeContent_.contents());
    });
}

// Unlike save(), this writes the emptied lists whether or not they were ever loaded, then applies
// the store before the base reset.
void MultiNotificationManager::reset() {
    onQueue([&] {
        lastReceivedContent_.clear();
        redundantContent_.clear();
        lastDisplayedContent_.clear();
        toFinalizeContent_.clear();
        notificationManagerDataHolder_->save(lastReceivedContent_);
        notificationManagerDataHolder_->saveRedundant(redundantContent_.contents());
        notificationManagerDataHolder_->saveDisplayedContent(lastDisplayedContent_.contents());
        notificationManagerDataHolder_->saveToFinaliseContent(toFinalizeContent_.contents());
        dataHolder_->apply();
        NotificationManager::reset();
    });
}

// The base call must come before the move. Moving first would leave the base with an empty
// pointer.
void MultiNotificationManager::registerPlaceJsonManager(std::shared_ptr<PlaceJsonManager> placeJsonManager) {
    onQueue([&] {
        NotificationManager::registerPlaceJsonManager(placeJsonManager);
        notificationManagerDataHolder_->registerPlaceJsonManager(std::move(placeJsonManager));
    });
}

// Loading and relays.

void MultiNotificationManager::load() {
    // The delivered notifications are asked for first. The answer arrives asynchronously and
    // narrows the displayed list later on the queue.
    onQueue([&] {
        cleanDisplayedContent();
        // The first load reads everything. A later load reads only the lists, and only if a JSON
        // manager has been registered since, because the lists cannot be decoded without one.
        if (!isLoaded_) {
            reload();
        } else if (!listsLoaded_ && placeJsonManager_) {
            loadLists();
        }
        // The loop runs over a local snapshot, because finalising removes entries from
        // toFinalizeContent_.
        const Contents toFinalize = toFinalizeContent_.contents();
        for (const auto& entry : toFinalize) {
            if (auto placeNotification = std::dynamic_pointer_cast<PlaceNotification>(entry)) {
                finalizeNotificationProcess(placeNotification);
            }
        }
    });
}

// isLoaded_ becomes true even when the lists could not be read; listsLoaded_ stays false, so a
// later load() retries the lists alone.
void MultiNotificationManager::reload() {
    onQueue([&] {
        notificationFilterChain_.load(dataHolder_);
        notificationFilterChainCampaign_.load(campaignDatabaseHolder_);
        if (placeJsonManager_) loadLists();
        isLoaded_ = true;
    });
}

void MultiNotificationManager::loadLists() {
    auto received = notificationManagerDataHolder_->getLastReceivedContent();
    auto redundant = notificationManagerDataHolder_->getRedundantContent();
    auto toFinalise = notificationManagerDataHolder_->getContentToFinalise();
    auto displayed = notificationManagerDataHolder_->getLastDisplayedContent();
    // A treatment since start replaced these two as a whole: they are newer
    // than the files.
    if (!treated_) {
        lastReceivedContent_ = std::move(received);
        redundantContent_.assign(std::move(redundant));
    }
    // The pending and displayed lists are merged rather than replaced, so entries added since
    // start survive the load.
    mergeLoaded(toFinalizeContent_, std::move(toFinalise));
    mergeLoaded(lastDisplayedContent_, std::move(displayed));
    listsLoaded_ = true;
}

// Loading first ensures the chains and lists are current before the chains hear of the state
// change; the save then stores what they changed.
void MultiNotificationManager::onAppInForeground() {
    onQueue([&] {
        load();
        notificationFilterChain_.onForeground();
        notificationFilterChainCampaign_.onForeground();
        save();
        trace("onAppInForeground()", __LINE__, "on foreground");
    });
}

void MultiNotificationManager::onAppInBackground() {
    onQueue([&] {
        load();
        notificationFilterChain_.onBackground();
        notificationFilterChainCampaign_.onBackground();
        save();
        trace("onAppInBackground()", __LINE__, "NotificationManager - on background");
    });
}

// Loading comes first even when the parameters are then ignored. A null argument, or one without
// strategies, leaves the chain unchanged.
void MultiNotificationManager::updateParameters(std::shared_ptr<NotificationManagerParameters> parameters) {
    onQueue([&] {
        load();
        if (!parameters || !parameters->isThereAnyNotificationStrategies()) return;
        notificationFilterChain_.updateParameters(std::any(*parameters->notificationFilterParametersList));
    });
}

// Treatment.

int MultiNotificationManager::proximityContentsInBackground(const Notifications& placesNotification) {
    // Answers how many notifications were handed to the task in this round.
    return onQueue([&] {
        load();
        return multiTreatment(placesNotification);
    });
}

// Also entered from startPushProcess; each round is saved right after it is treated.
int MultiNotificationManager::multiTreatment(const Notifications& content) {
    return onQueue([&] {
        const int count = treat(content);
        save();
        return count;
    });
}

// Example: the past received list is [A, B], with B an exit content, and `content` is [A, C]. A
// becomes redundant and C becomes new; B has left and is on exit, so lastExit is [B].
// lastReceivedContent_ becomes [A, C], and contentToTreat is [B, C] unless C is itself an exit
// content.
int MultiNotificationManager::treat(const Notifications& content) {
    static constexpr const char* function = "multiTreatment(content:)";
    framed(function, __LINE__, [&] {
        return LogItems{"receivedContent right now  ", std::to_string(content.size()), " : ", listDescription(content)};
    });
    framed(function, __LINE__, [&] {
        return LogItems{"receivedPlaceInformationsInPast ", std::to_string(lastReceivedContent_.size()), " : ",
                        listDescription(lastReceivedContent_)};
    });

    const auto receivedIdList = uniqIds(content);
    // Runs before the lists change: pending enter notifications whose content is absent from this
    // round are withdrawn.
    cancelPendingNoMorePresentIn(receivedIdList);
    const std::unordered_set<std::string> receivedIds(receivedIdList.begin(), receivedIdList.end());
    const auto pastIdList = uniqIds(lastReceivedContent_);
    const std::unordered_set<std::string> pastIds(pastIdList.begin(), pastIdList.end());

    Notifications filteredContent;
    ContentList redundant;
    for (const auto& entry : content) {
        // Null entries and entries without content are neither new nor redundant, yet they still
        // enter lastReceivedContent_ below.
        if (!entry || !entry->hasContent()) continue;
        std::string uniqId = entry->getUniqId();
        if (pastIds.count(uniqId) == 0) {
            filteredContent.push_back(entry);
        } else {
            redundant.add(entry, std::move(uniqId));
        }
    }
    // The redundant list is replaced each round, not accumulated.
    redundantContent_ = std::move(redundant);
    Contents lastExit;
    for (const auto& entry : lastReceivedContent_) {
        if (entry && receivedIds.count(entry->getUniqId()) == 0 && entry->getNotificationIsOnExit()) {
            lastExit.push_back(entry);
        }
    }
    lastReceivedContent_.assign(content.begin(), content.end());
    // Tells loadLists that the received and redundant lists are now newer than the stored ones.
    treated_ = true;

    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"lastExitReceivedCampaigntoPerform : ", listDescription(lastExit)};
        },
        kLogSource, function, __LINE__);
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"filteredContent : ", listDescription(filteredContent)};
        },
        kLogSource, function, __LINE__);

    Contents contentToTreat = lastExit;
    bool enterContent = false;
    for (const auto& entry : filteredContent) {
        // A newly received exit content is not notified now. It is notified only in the round
        // after it disappears, through lastExit.
        if (entry->getNotificationIsOnExit()) continue;
        contentToTreat.push_back(entry);
        enterContent = true;
    }
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"content to treat ", std::to_string(contentToTreat.size()), ": ",
                            listDescription(contentToTreat)};
        },
        kLogSource, function, __LINE__);

    int count = 0;
    // If nothing was received and nothing is left to treat, displayed notifications are withdrawn
    // under the null-place rules. If contents were received but all were redundant or exit ones,
    // nothing happens. Otherwise each candidate first withdraws the notifications its place
    // allows, then is launched.
    if (contentToTreat.empty() && content.empty()) {
        trace(function, __LINE__, "--------------------------NOTHING DETECTED-----------------------------");
        cancelCurrentNotificationIfNeeded(nullptr);
    } else if (!contentToTreat.empty()) {
        if (!enterContent) {
            trace(function, __LINE__,
                  "--------------------------NO ENTER DETECTED BUT SOME EXIT -----------------------------");
            cancelCurrentNotificationIfNeeded(nullptr);
        }
        for (const auto& entry : contentToTreat) {
            auto placeNotification = std::dynamic_pointer_cast<PlaceNotification>(entry);
            if (!placeNotification) continue;
            cancelCurrentNotificationIfNeeded(placeNotification);
            // Counts launches that both chains accepted and handed to the task. It does not count
            // notifications actually shown.
            if (launchAlarmNotification(placeNotification)) ++count;
        }
    }
    return count;
}

void MultiNotificationManager::cancelPendingNoMorePresentIn(const std::vector<std::string>& receivedIds) {
    onQueue([&] {
        // Only entries still waiting to be finalised are considered; displayed ones are handled by
        // cancelCurrentNotificationIfNeeded.
        const std::unordered_set<std::string> received(receivedIds.begin(), receivedIds.end());
        Notifications toCancel;
        for (const auto& entry : toFinalizeContent_) {
            // An exit notification waits for a content that has left by nature.
            if (!entry || entry->getNotificationIsOnExit() || received.count(entry->getUniqId()) != 0) continue;
            if (auto placeNotification = std::dynamic_pointer_cast<PlaceNotification>(entry)) {
                toCancel.push_back(std::move(placeNotification));
            }
        }
        cancelPendingNotifications(toCancel);
    });
}

void MultiNotificationManager::cancelCurrentNotificationIfNeeded(
    const std::shared_ptr<PlaceNotification>& placeNotification) {
    onQueue([&] {
        static constexpr const char* function = "cancelCurrentNotificationIfNeeded(_:)";
        trace(function, __LINE__, "cancelCurrentNotificationIfNeeded");
        GlobalLogger::shared().debug(
            [&] {
                return LogItems{"isNotificationDisplayed: ", flagText(!lastDisplayedContent_.empty())};
            },
            kLogSource, function, __LINE__);
        // With nothing displayed, the deletable list is not computed at all.
        if (lastDisplayedContent_.empty()) return;
        for (const auto& entry : getDeletableDisplayedContent(placeNotification)) {
            if (auto displayed = std::dynamic_pointer_cast<PlaceNotification>(entry)) cancelNotification(displayed);
        }
    });
}

// With no place given, a displayed entry is deletable only if it is neither exit, persistent nor
// redundant. An entry of the same place is always kept. An entry of another place is always
// deleted if plain; if exit, persistent or redundant it is deleted only when not accumulating.
// Example with accumulation on: displayed X (persistent, place P1) and Y (plain, P2); a
// notification for P3 deletes Y only, and one for P2 deletes nothing.
MultiNotificationManager::Contents MultiNotificationManager::getDeletableDisplayedContent(
    const std::shared_ptr<PlaceInformation>& placeInformation) {
    return onQueue([&] {
        static constexpr const char* function = "getDeletableDisplayedContent(forPlaceInformation:)";
        framed(function, __LINE__, [&] {
            return LogItems{"displayed notifications : ", listDescription(lastDisplayedContent_.contents())};
        });
        const bool accumulate = fakeCumul_ ? fakeCumulValue_ : accumulateNotifs_;
        const std::optional<std::string> placeId = placeInformation ? std::optional(placeInformation->getPlaceId())
                                                                    : std::nullopt;
        Contents deletable;
        for (const auto& displayed : lastDisplayedContent_) {
            if (!displayed) continue;
            const bool exitOrPersistent = displayed->getNotificationIsOnExit() ||
                                          displayed->getNotificationIsPersistent();
            const bool redundant = redundantContent_.holds(displayed->getUniqId());
            bool isDeletable;
            if (!placeId) {
                isDeletable = !exitOrPersistent && !redundant;
            } else if (displayed->getPlaceId() == *placeId) {
                isDeletable = false;
            } else {
                isDeletable = (exitOrPersistent || redundant) ? !accumulate : true;
            }
            if (isDeletable) deletable.push_back(displayed);
        }
        framed(function, __LINE__, [&] { return LogItems{"deletables notifications : ", listDescription(deletable)}; });
        return deletable;
    });
}

bool MultiNotificationManager::launchAlarmNotification(
    const std::shared_ptr<PlaceNotification>& nextPlaceNotification) {
    return onQueue([&] {
        // The global chain is asked outside the store transaction. The campaign chain is asked
        // only if the global one accepts.
        if (!nextPlaceNotification) return false;
        if (!notificationFilterChain_.createNewNotification(nextPlaceNotification)) return false;
        // The capping store's transaction covers the campaign chain only: the
        // global chain's delegate and the task are the host's code.
        bool allowed = false;
        campaignDatabaseHolder_->batch(
            [&] { allowed = notificationFilterChainCampaign_.createNewNotification(nextPlaceNotification); });
        if (!allowed) return false;
        GlobalLogger::shared().debug(
            [&] {
                return LogItems{"notification creation in progress for: ", describe(nextPlaceNotification)};
            },
            kLogSource, "launchAlarmNotification(nextPlaceNotification:)", __LINE__);
        // Without a task the call answers false after both chains have accepted; with one it
        // answers true before the notification is scheduled.
        if (!notificationTask_) return false;
        notificationTask_->launchNotificationTask(nextPlaceNotification, shared_from_this());
        return true;
    });
}

// Withdrawal and cancellation.

void MultiNotificationManager::cancelNotification(const std::shared_ptr<PlaceNotification>& placeNotification) {
    // A null argument returns before the queue is entered.
    if (!placeNotification) return;
    onQueue([&] {
        static constexpr const char* function = "cancelNotification(_:)";
        framed(function, __LINE__, [] { return LogItems{"try cancelNotification"}; });
        bool deleted = false;
        // Withdrawal from the centre and from the displayed list needs a displayed notification
        // and the consent of both chains. The chains are told of the attempt either way, with the
        // result in `deleted`.
        if (!lastDisplayedContent_.empty() && canDeleteNotification(placeNotification)) {
            const std::vector<std::string> identifiers{placeNotification->getUniqId()};
            GlobalLogger::shared().debug(
                [&] {
                    return LogItems{"cancelNotification identifiers: ", listDescription(identifiers)};
                },
                kLogSource, function, __LINE__);
            if (auto centre = getNotificationCenter()) centre->removeDeliveredNotifications(identifiers);
            removeDisplayedNotification(placeNotification);
            deleted = true;
        }
        notificationFilterChain_.onNotificationDeleted(placeNotification, deleted);
        campaignDatabaseHolder_->batch([&] {
            notificationFilterChainCampaign_.onNotificationDeleted(placeNotification, deleted);
            cleanNotificationCampaignCache();
        });
    });
}

bool MultiNotificationManager::canDeleteNotification(const std::shared_ptr<PlaceNotification>& placeNotification) {
    if (!placeNotification) return false;
    return onQueue([&] {
        // The && stops at the global chain's refusal, so the campaign chain is then never asked.
        const bool allowed = notificationFilterChain_.deleteCurrentNotification(placeNotification) &&
                             notificationFilterChainCampaign_.deleteCurrentNotification(placeNotification);
        framed("canDeleteNotification(_:)", __LINE__, [&] {
            return LogItems{"Can Delete notification: ", placeNotification->getDescription(), " --> ",
                            flagText(allowed)};
        });
        return allowed;
    });
}

void MultiNotificationManager::cancelPendingNotifications(const Notifications& placeNotifications) {
    onQueue([&] {
        framed("cancelPendingNotifications(_:)", __LINE__, [&] {
            return LogItems{"Pending to cancel : ", listDescription(placeNotifications)};
        });
        // Each entry leaves the to-finalise list before its request is withdrawn. Request
        // identifiers are uniq ids, matching those given to the centre in notifyForIos10AndHigher.
        for (const auto& entry : placeNotifications) removeNotificationToFinalize(entry);
        cancelPendingNotificationsIds(uniqIds(placeNotifications));
    });
}

void MultiNotificationManager::cancelPendingNotificationsIds(const std::vector<std::string>& identifiers) {
    // Without a notification centre this does nothing.
    if (auto centre = getNotificationCenter()) centre->removePendingNotificationRequests(identifiers);
}

void MultiNotificationManager::cleanDisplayedContent() {
    auto centre = getNotificationCenter();
    if (!centre) return;
    std::weak_ptr<MultiNotificationManager> weak = weak_from_this();
    // The callback may run off the queue, so it only gathers identifiers and sends the narrowing
    // back through later(). Weak pointers keep the pending answer from holding or touching a
    // destroyed manager.
    centre->getDeliveredNotifications([weak](std::vector<platform::Notification> delivered) {
        auto self = weak.lock();
        if (!self) return;
        std::vector<std::string> ids;
        ids.reserve(delivered.size());
        for (auto& notification : delivered) ids.push_back(std::move(notification.request.identifier));
        self->later([weak, ids = std::move(ids)] {
            if (auto manager = weak.lock()) manager->narrowDisplayedContent(ids);
        });
    });
}

// Entries the centre still shows stay. An entry it lacks is removed if it has no delivered date or
// that date has come. Example: with now at 100, an absent entry dated 105 stays as not yet shown,
// while one dated 100 is removed.
void MultiNotificationManager::narrowDisplayedContent(const std::vector<std::string>& deliveredIds) {
    // Runs on the queue, against the list as it stands now: entries added or
    // loaded since the question stay unless they are gone and due.
    const std::unordered_set<std::string> delivered(deliveredIds.begin(), deliveredIds.end());
    const double now = timeProvider_->getTime();
    const auto before = lastDisplayedContent_.size();
    lastDisplayedContent_.eraseIf([&](const auto& entry, const std::string& uniqId) {
        if (delivered.count(uniqId) != 0) return false;
        const auto date = entry->getDeliveredDate();
        return !date || !(*date > now);
    });
    // A save is requested only when something was removed.
    if (lastDisplayedContent_.size() != before) requestSave();
}

// Scheduling and finalisation.

void MultiNotificationManager::displayPlaceNotification(
    const std::shared_ptr<PlaceNotificationImage>& placeNotificationImage) {
    // The image is taken through later(), so the notification is built on the queue; a destroyed
    // manager ignores it.
    if (!placeNotificationImage) return;
    std::weak_ptr<MultiNotificationManager> weak = weak_from_this();
    later([weak, placeNotificationImage] {
        auto self = weak.lock();
        if (!self) return;
        GlobalLogger::shared().debug(
            [&] {
                return LogItems{"displayPlaceNotificationContent: ",
                                describe(placeNotificationImage->placeNotification())};
            },
            kLogSource, "displayPlaceNotification(_:)", __LINE__);
        self->notify(placeNotificationImage);
    });
}

// Dwell time in milliseconds becomes whole seconds, at least 1: 4500 gives 4 and 300 gives 1. The
// fake dwell time replaces only results of 2 or more, and never goes below minDelayTimeForIos.
int MultiNotificationManager::delayOf(const PlaceInformation& placeInformation) const {
    const double seconds = std::max(static_cast<double>(placeInformation.getDwellTime()) / 1000.0, 1.0);
    int delay = static_cast<int>(std::trunc(seconds));
    if (delay >= 2 && fakeDwellTime_) delay = std::max(fakeDwellTimeDelay_, minDelayTimeForIos);
    return delay;
}

void MultiNotificationManager::notify(const std::shared_ptr<PlaceNotificationImage>& placeNotificationImage) {
    if (!placeNotificationImage || !placeNotificationImage->placeNotification()) return;
    onQueue([&] {
        const auto& placeNotification = placeNotificationImage->placeNotification();
        const int delay = delayOf(*placeNotification);
        // The delivered date is set before anything can fail below. isDue and
        // narrowDisplayedContent measure against it.
        placeNotification->setDeliveredDate(timeProvider_->getTime() + delay);
        const std::string uniqId = placeNotification->getUniqId();
        const std::string groupId = placeNotification->getPlaceId();
        std::optional<std::string> jsonContent;
        // Without a JSON manager the notification carries no user info and no thread identifier.
        if (placeJsonManager_) jsonContent = placeJsonManager_->placeInformationToJson(placeNotification);
        if (!notificationBuilder_) {
            GlobalLogger::shared().error(
                [] {
                    return LogItems{
                        "You need to provide a default implementation to be able to have a notification..."};
                },
                kLogSource, "notify(placeNotificationImage:)", __LINE__);
            return;
        }
        notifyForIos10AndHigher(notificationBuilder_->generateNotificationForIOS10AndPlus(placeNotificationImage),
                                jsonContent, delay, uniqId, groupId, placeNotification);
    });
}

void MultiNotificationManager::notifyForIos10AndHigher(platform::NotificationContent content,
                                                       const std::optional<std::string>& jsonContent, int delay,
                                                       const std::string& uniqId, const std::string& groupId,
                                                       const std::shared_ptr<PlaceNotification>& placeNotification) {
    onQueue([&] {
        static constexpr const char* function =
            "notifyForIos10AndHigher(unMutableNotif:jsonContent:delay:uniqId:groupId:)";
        trace(function, __LINE__, "show notification on iOs 10 or higher");
        // The user info is replaced as a whole by the source flag and the place notification's
        // JSON. notifyDisplayToNotificationManager reads it back when the notification is
        // displayed.
        if (jsonContent) {
            content.userInfo = nlohmann::json::object(
                {{KEY_NOTIFICATION_MANAGER_SOURCE, true}, {KEY_PLACE_NOTIFICATION_JSON, *jsonContent}});
            content.threadIdentifier = groupId;
        }
        if (soundNotificationParameter_.authorized()) {
            trace(function, __LINE__, "Notification - sound - is authroized and is added");
            content.sound = soundNotificationParameter_.file();
        } else {
            trace(function, __LINE__, "Notification - sound - not authorized");
        }
        auto centre = getNotificationCenter();
        // Without a centre the downloaded images are of no use, so their folders are removed; the
        // warning is logged once per manager.
        if (!centre) {
            removeImageFolders(content);
            if (!reportedNoCentre_) {
                reportedNoCentre_ = true;
                GlobalLogger::shared().warning(
                    [] {
                        return LogItems{
                            "Notification - the platform has no notification centre: no notification is scheduled"};
                    },
                    kLogSource, function, __LINE__);
            }
            return;
        }
        // The attachment paths are gathered before `content` is moved into the request, since the
        // moved-from content must not be read.
        std::vector<std::filesystem::path> attached;
        for (const auto& attachment : content.attachments) attached.push_back(attachment.file);
        // The request identifier is the uniq id, so later withdrawals by uniq id reach it. The
        // trigger fires once, `delay` seconds after it is added.
        platform::NotificationRequest request{uniqId, std::move(content),
                                              platform::TimeIntervalTrigger{static_cast<double>(delay), false}};
        std::weak_ptr<MultiNotificationManager> weak = weak_from_this();
        centre->add(std::move(request),
                    [weak, placeNotification, delay](std::optional<platform::NotificationError> error) {
                        auto self = weak.lock();
                        if (!self) return;
                        self->later([weak, placeNotification, delay, error = std::move(error)] {
                            if (auto manager = weak.lock()) manager->onRequestAnswered(placeNotification, delay, error);
                        });
                    });
        // The centre keeps its own copy of each attachment: the downloaded
        // image's folder can go.
        for (const auto& file : attached) AsyncTaskDownloadImage::removeImageFolder(file);
    });
}

void MultiNotificationManager::removeImageFolders(const platform::NotificationContent& content) {
    for (const auto& attachment : content.attachments) AsyncTaskDownloadImage::removeImageFolder(attachment.file);
}

void MultiNotificationManager::onRequestAnswered(const std::shared_ptr<PlaceNotification>& placeNotification, int delay,
                                                 const std::optional<platform::NotificationError>& error) {
    static constexpr const char* function = "notifyForIos10AndHigher(unMutableNotif:jsonContent:delay:uniqId:groupId:)";
    // A refused request is only logged: the notification enters neither the to-finalise list nor
    // the displayed list.
    if (error) {
        GlobalLogger::shared().error(
            [&] {
                return LogItems{"Notification - the notification centre refused ", placeNotification->getUniqId(), ": ",
                                error->localizedDescription};
            },
            kLogSource, function, __LINE__);
        return;
    }
    trace(function, __LINE__, "No errors...");
    // The requests accepted together are followed up together: their filters'
    // records share one transaction of the capping store.
    accepted_.emplace_back(placeNotification, delay);
    // Only the first answer of a burst schedules a follow-up. Answers arriving before it runs are
    // appended and handled together, so three quick acceptances lead to one followUpAccepted.
    if (accepted_.size() > 1) return;
    std::weak_ptr<MultiNotificationManager> weak = weak_from_this();
    later([weak] {
        if (auto self = weak.lock()) self->followUpAccepted();
    });
}

void MultiNotificationManager::followUpAccepted() {
    // Cleared after the move because a moved-from vector's state is unspecified; answers arriving
    // from now on start a new batch.
    auto accepted = std::move(accepted_);
    accepted_.clear();
    Notifications due;
    for (const auto& [placeNotification, delay] : accepted) {
        // A delay other than minDelayTimeForIos waits in the to-finalise list for a later load().
        // A delay equal to it is recorded at once, but only if already due.
        if (delay != minDelayTimeForIos) {
            addNotificationToFinalize(placeNotification);
        } else if (isDue(placeNotification)) {
            due.push_back(placeNotification);
        }
    }
    // The filters' records share one transaction of the capping store; the
    // listeners, the host's code, are told once it has ended.
    campaignDatabaseHolder_->batch([&] {
        for (const auto& placeNotification : due) recordCreation(placeNotification);
    });
    // Listeners are called after the transaction has ended, as the comment above requires.
    for (const auto& placeNotification : due) announce(placeNotification);
}

// A uniq id already waiting is not added twice.
void MultiNotificationManager::addNotificationToFinalize(const std::shared_ptr<PlaceNotification>& placeNotification) {
    if (!placeNotification) return;
    onQueue([&] {
        std::string uniqId = placeNotification->getUniqId();
        if (toFinalizeContent_.holds(uniqId)) return;
        toFinalizeContent_.add(placeNotification, std::move(uniqId));
        requestSave();
        framed("addNotificationToFinalize(_:)", __LINE__, [&] {
            return LogItems{"addContentToFinalize : ", describe(placeNotification)};
        });
    });
}

void MultiNotificationManager::removeNotificationToFinalize(
    const std::shared_ptr<PlaceNotification>& placeNotification) {
    if (!placeNotification) return;
    onQueue([&] {
        // A save is requested only if an entry was actually removed.
        if (toFinalizeContent_.remove(placeNotification->getUniqId()) != 0) requestSave();
    });
}

// A uniq id already displayed is not added twice, so repeated finalisation leaves one entry.
void MultiNotificationManager::addDisplayedContent(const std::shared_ptr<PlaceNotification>& placeNotification) {
    if (!placeNotification) return;
    onQueue([&] {
        std::string uniqId = placeNotification->getUniqId();
        if (lastDisplayedContent_.holds(uniqId)) return;
        lastDisplayedContent_.add(placeNotification, std::move(uniqId));
        requestSave();
        framed("addDisplayedContent(content:)", __LINE__, [&] {
            return LogItems{"addDisplayedContent : ", describe(placeNotification)};
        });
    });
}

void MultiNotificationManager::removeDisplayedNotification(
    const std::shared_ptr<PlaceNotification>& placeNotification) {
    if (!placeNotification) return;
    onQueue([&] {
        if (lastDisplayedContent_.remove(placeNotification->getUniqId()) != 0) requestSave();
    });
}

void MultiNotificationManager::finalizeNotificationProcess(
    const std::shared_ptr<PlaceNotification>& placeNotification) {
    if (!placeNotification) return;
    onQueue([&] {
        // A notification that is not yet due stays in the to-finalise list for the next load().
        if (isDue(placeNotification)) finalize(placeNotification);
    });
}

// A notification is due with up to one second's tolerance. With now at 100, a date of 100.8 is
// due, 101.5 is not, and a missing date never is.
bool MultiNotificationManager::isDue(const std::shared_ptr<PlaceNotification>& placeNotification) {
    static constexpr const char* function = "finalizeNotificationProcess(_:)";
    GlobalLogger::shared().debug([] { return LogItems{kLineSeparator}; }, kLogSource, function, __LINE__);
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{" try finalize  : ", describe(placeNotification)};
        },
        kLogSource, function, __LINE__);
    const double limit = timeProvider_->getTime() + 1.0;
    const auto date = placeNotification->getDeliveredDate();
    if (!date) return false;
    const bool due = *date <= limit;
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"date  : ", NumberUtils::doubleText(*date), " is correct? : ", flagText(due),
                            "  ",       NumberUtils::doubleText(limit)};
        },
        kLogSource, function, __LINE__);
    GlobalLogger::shared().debug([] { return LogItems{kLineSeparator}; }, kLogSource, function, __LINE__);
    return due;
}

void MultiNotificationManager::finalize(const std::shared_ptr<PlaceNotification>& placeNotification) {
    if (!placeNotification) return;
    onQueue([&] {
        recordCreation(placeNotification);
        announce(placeNotification);
    });
}

// Leaving the to-finalise list comes first, then both chains record the creation. followUpAccepted
// calls this inside the store transaction; finalize calls it directly.
void MultiNotificationManager::recordCreation(const std::shared_ptr<PlaceNotification>& placeNotification) {
    framed("finalize(_:)", __LINE__, [&] { return LogItems{"finalize  : ", describe(placeNotification)}; });
    removeNotificationToFinalize(placeNotification);
    notificationFilterChain_.onNotificationCreated(placeNotification, true);
    notificationFilterChainCampaign_.onNotificationCreated(placeNotification, true);
}

void MultiNotificationManager::announce(const std::shared_ptr<PlaceNotification>& placeNotification) {
    // The listeners are copied before the loop, so a listener that changes placeResults_ does not
    // disturb the iteration.
    const auto listeners = placeResults_;
    for (const auto& listener : listeners) {
        if (listener) listener->onPlaceContentDisplayed(placeNotification);
    }
    addDisplayedContent(placeNotification);
    // When addDisplayedContent has already asked for a save, this call does nothing.
    requestSave();
}

// Coalesces saves: the first request sets the flag and schedules one. If a direct save() runs
// first and clears the flag, the scheduled one skips.
void MultiNotificationManager::requestSave() {
    if (saveRequested_) return;
    saveRequested_ = true;
    std::weak_ptr<MultiNotificationManager> weak = weak_from_this();
    later([weak] {
        auto self = weak.lock();
        if (self && self->saveRequested_) self->save();
    });
}

// A system push is finalised at once, without the due check.
void MultiNotificationManager::finalizeSystemPushProcess(const std::shared_ptr<PlaceNotification>& placeNotification) {
    finalize(placeNotification);
}

// The single notification is treated as a whole round. lastReceivedContent_ then holds only it,
// and exit contents received before count as having left.
void MultiNotificationManager::startPushProcess(const std::shared_ptr<PlaceNotification>& placeNotification) {
    if (!placeNotification) return;
    onQueue([&] {
        load();
        multiTreatment({placeNotification});
    });
}

} // namespace orvane

#pragma once

#include "platform/Application.hpp"
#include "platform/AttachmentFile.hpp"
#include "platform/Clock.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/TaskRunner.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::sim {

// The simulated notification centre. Requests fire on the world's virtual
// time; tests script the user (taps, dismissals, swipes), remote
// notifications and refusals, and inspect what the kit asked.
//
// Timing:
//  - An accepted add() makes the request pending at once (replacing, and
//    cancelling, a pending request with the same identifier; the new one goes
//    last). It fires `trigger->seconds` after the add on the virtual clock,
//    never earlier; without trigger it fires at the runner's next task. On
//    firing it leaves the pending list (a repeating one stays and fires again
//    every interval) and is listed as delivered, dated by the clock at firing.
//    A request removed from pending before its time never fires.
//  - Every answer and callback is posted to the runner and runs at the
//    world's next runUntilIdle() or advance(), never inside the call:
//    add() completions (by default as the next task; see holdAddCompletions),
//    list answers, authorisation answers and delegate callbacks.
//  - List and authorisation answers describe the state when the answer runs,
//    not when it was asked, as on a phone: a removal made between the ask
//    and the answer shows in the answer.
//  - Delegate callbacks read the delegate when they run: one that is gone by
//    then, or does not handle the callback, is skipped.
//
// Delivery: a delivered notification is listed whatever the application's
// state; while the application is active the delegate is also asked how to
// present it (willPresent). A delivery whose request identifier is already
// listed replaces that entry (the newest goes last).
//
// Refusals: add() refuses, with an error and nothing scheduled, a request
// with an empty identifier (invalidIdentifierErrorCode), a trigger whose
// seconds are 0 or less or not finite (invalidTriggerErrorCode), any request
// while notifications are not allowed (notAllowedErrorCode), a request with
// an attachment that is not a usable image (invalidAttachmentErrorCode,
// checked last; see below), and the next adds a script armed with
// refuseNextAdds() (checked first, whatever the request).
//
// Attachments: as on a phone, the centre keeps its own copy of each
// attachment's file, so that the application may delete its file once add()
// returns. An attachment is refused when platform::openAttachmentFile
// refuses it (the one check of the platform: missing, not a regular file,
// unreadable, not starting as an image) or when it cannot be copied.
// Accepted, the request is pending (and later delivered) with each
// attachment's file replaced by the copy: "<n>-<file name>" in the centre's
// attachments folder, mode 0600. The copies stay until the folder goes (the
// world removes its own folder); addedRequests() keeps the request as handed.
//
// Defaults: notifications authorized, completions not held, no scripted refusal.
// Thread-safe; completions and delegates are called without the centre's lock
// held. REQUIRES: made with std::make_shared, with a runner, a clock and an
// application (the world gives its own, the runner labelled
// "platform.notifications").
class SimNotificationCenter final : public NotificationCenter,
                                    public std::enable_shared_from_this<SimNotificationCenter> {
public:
    static constexpr int notAllowedErrorCode = 1;
    static constexpr int invalidTriggerErrorCode = 2;
    static constexpr int invalidIdentifierErrorCode = 3;
    static constexpr int invalidAttachmentErrorCode = kInvalidAttachmentErrorCode;

    // `attachmentsFolder` holds the copies of attachments (created when the
    // first one is kept).
    SimNotificationCenter(std::shared_ptr<TaskRunner> runner, std::shared_ptr<Clock> clock,
                          std::shared_ptr<Application> application, std::filesystem::path attachmentsFolder);

    // NotificationCenter.
    void add(NotificationRequest request, AddCompletion completion) override;
    void removePendingNotificationRequests(const std::vector<std::string>& identifiers) override;
    void removeDeliveredNotifications(const std::vector<std::string>& identifiers) override;
    void getPendingNotificationRequests(PendingHandler handler) override;
    void getDeliveredNotifications(DeliveredHandler handler) override;
    // Answers (allowed, requestError): allowed while the status is
    // authorized, provisional or ephemeral (the simulated user answers no
    // prompt: the status does not change).
    void requestAuthorization(AuthorizationHandler handler) override;
    // Answers the status as it is when the answer runs.
    void getAuthorizationStatus(AuthorizationStatusHandler handler) override;

    // Scripting.

    // Whether the user allows notifications: adds are refused while not, and
    // authorisation requests are answered `allowed` with `requestError`.
    // The status becomes authorized or denied.
    void setAuthorization(bool allowed, std::optional<NotificationError> requestError = std::nullopt);
    // Sets the status itself; adds are allowed under authorized, provisional
    // and ephemeral, refused under notDetermined and denied.
    void setAuthorizationStatus(NotificationAuthorizationStatus status);
    // The next `count` adds are refused with `error`, whatever they request.
    void refuseNextAdds(std::size_t count, NotificationError error);
    // While held, add() completions (acceptances and refusals) wait instead of
    // being posted. Turning the hold off leaves those already held waiting.
    void holdAddCompletions(bool hold);
    // Posts the held completions to the runner, in the order of their adds.
    // Answers how many.
    std::size_t releaseAddCompletions();
    // The user taps the delivered notification `identifier`: the delegate gets
    // didReceive with the default action; the notification stays listed.
    // Answers false, and tells nobody, when it is not listed.
    bool tap(const std::string& identifier);
    // The user dismisses it: it leaves the delivered list and the delegate
    // gets didReceive with the dismiss action. False when it is not listed.
    bool dismiss(const std::string& identifier);
    // The user swipes it (or all of them) away: off the list, no callback.
    // Answer whether it was listed / how many were.
    bool clearDelivered(const std::string& identifier);
    std::size_t clearAllDelivered();
    // A remote notification arrives: delivered now (its trigger is ignored),
    // presented while the application is active; never pending.
    void deliverRemote(NotificationRequest request);
    // The user opens the application's notification settings, from a
    // notification (given) or from the system settings (none).
    void openSettings(std::optional<Notification> notification);

    // Inspection.

    // Every request handed to add(), in order, refused ones included.
    struct AddedRequest {
        NotificationRequest request;
        std::optional<NotificationError> refusal; // present: refused
        bool refused() const { return refusal.has_value(); }
    };
    // A willPresent call made to the delegate and the delegate's answers.
    struct Presentation {
        std::string identifier;
        std::size_t completions = 0;             // the delegate must answer exactly once
        NotificationPresentationOptions options; // its last answer
    };
    // A didReceive call made to the delegate.
    struct Response {
        std::string identifier;
        std::string actionIdentifier;
        std::size_t completions = 0;
    };

    std::vector<NotificationRequest> pending() const;
    std::vector<Notification> delivered() const;
    // The pending request / the listed notification with this identifier;
    // none when there is none. Each copies one entry, whatever the lists hold.
    std::optional<NotificationRequest> pendingRequest(const std::string& identifier) const;
    std::optional<Notification> deliveredNotification(const std::string& identifier) const;
    // The newest listed notification; none when none is listed.
    std::optional<Notification> latestDelivered() const;
    std::vector<AddedRequest> addedRequests() const;
    std::vector<Presentation> presentations() const;
    std::vector<Response> responses() const;
    std::size_t addCount() const;
    std::size_t refusalCount() const;
    // Calls of removePendingNotificationRequests and every identifier they
    // named, known or not, in order; likewise for removeDeliveredNotifications.
    std::size_t pendingRemovalCount() const;
    std::vector<std::string> removedPendingIdentifiers() const;
    std::size_t deliveredRemovalCount() const;
    std::vector<std::string> removedDeliveredIdentifiers() const;
    std::size_t pendingQueryCount() const;
    std::size_t deliveredQueryCount() const;
    std::size_t authorizationRequestCount() const;
    // Add completions waiting for releaseAddCompletions().
    std::size_t completionsHeld() const;

private:
    struct Pending {
        NotificationRequest request;
        std::uint64_t token; // the firing that belongs to this entry
    };
    struct HeldCompletion {
        AddCompletion completion;
        std::optional<NotificationError> error;
    };

    void scheduleFiring(double delaySeconds, const std::string& identifier, std::uint64_t token);
    void fire(const std::string& identifier, std::uint64_t token);
    void listDelivered(Notification notification); // REQUIRES: mutex_ held
    // Takes `identifier` off the delivered list; answers it, none when it was
    // not listed. REQUIRES: mutex_ held.
    std::optional<Notification> unlistDelivered(const std::string& identifier);
    void presentIfActive(const Notification& notification);
    void postResponse(Notification notification, const char* actionIdentifier);
    void post(Task task);
    // Checks and copies `attachments`; answers the refusal, or none with
    // `kept` set to the attachments pointing at the copies. A refusal leaves
    // no copy behind. REQUIRES: mutex_ held.
    std::optional<NotificationError> keepAttachments(const std::vector<NotificationAttachment>& attachments,
                                                     std::vector<NotificationAttachment>& kept);

    const std::shared_ptr<TaskRunner> runner_;
    const std::shared_ptr<Clock> clock_;
    const std::shared_ptr<Application> application_;
    const std::filesystem::path attachmentsFolder_;

    mutable std::mutex mutex_;
    // Guarded by mutex_.
    // In the order of their adds; an identifier is pending once at most.
    std::list<Pending> pending_;
    std::unordered_map<std::string, std::list<Pending>::iterator> pendingById_;
    // Oldest first; an identifier is listed once at most.
    std::list<Notification> delivered_;
    std::unordered_map<std::string, std::list<Notification>::iterator> deliveredById_;
    std::uint64_t nextToken_ = 1;
    NotificationAuthorizationStatus status_ = NotificationAuthorizationStatus::authorized;
    std::optional<NotificationError> authorizationError_;
    std::size_t refusalsArmed_ = 0;
    NotificationError armedError_;
    bool holding_ = false;
    std::deque<HeldCompletion> held_;
    std::deque<AddedRequest> added_;
    std::vector<Presentation> presentations_;
    std::vector<Response> responses_;
    std::size_t refusals_ = 0;
    std::size_t pendingRemovals_ = 0;
    std::vector<std::string> removedPending_;
    std::size_t deliveredRemovals_ = 0;
    std::vector<std::string> removedDelivered_;
    std::size_t pendingQueries_ = 0;
    std::size_t deliveredQueries_ = 0;
    std::size_t authorizationRequests_ = 0;
    std::uint64_t attachmentCopies_ = 0;
};

} // namespace platform::sim

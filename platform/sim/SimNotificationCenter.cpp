/*
 * Simulates a notification center for tests. It validates and logs each add request and keeps
 * accepted ones pending, with a map from identifier to list position. It schedules their firing on
 * the runner and moves fired ones to a delivered list. A delegate is offered presentation when the
 * application is active, and taps or dismissals become responses. Each pending request carries a
 * token, so a firing scheduled for a request that was since removed or replaced finds a different
 * token, or no entry, and does nothing. Posted tasks hold weak pointers from weak_from_this, so
 * they act only while a shared_ptr owns the center and do nothing after it is gone. All
 * bookkeeping is guarded by mutex_, and delegates and handlers are called without it.
 */
#include "platform/sim/SimNotificationCenter.hpp"

#include "platform/AttachmentFile.hpp"
#include "platform/FileDescriptor.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <iterator>
#include <utility>

namespace platform::sim {
namespace {

// Whether notifications may be scheduled under `status`.
bool allows(NotificationAuthorizationStatus status) {
    // Every other status, such as a denied or undetermined one, makes add refuse with
    // notAllowedErrorCode and requestAuthorization answer false.
    return status == NotificationAuthorizationStatus::authorized ||
           status == NotificationAuthorizationStatus::provisional ||
           status == NotificationAuthorizationStatus::ephemeral;
}

std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Loops because write may accept only part of the buffer; an interrupted write is retried, and a
// zero-byte write is treated as failure so the loop cannot spin forever.
bool writeAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Copies the open file `from` (read from its start) to the new file `to`.
// Answers an empty text, or why it failed (then `to` is gone).
std::string copyFile(int from, const std::filesystem::path& to) {
    // O_EXCL and O_NOFOLLOW make the open fail when anything, including a symbolic link, already
    // has that name, so no existing file is overwritten. The new file gets owner read and write
    // permission only.
    FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (out.get() < 0) return errnoText(errno);
    std::array<char, 64 * 1024> buffer;
    std::string problem;
    for (off_t offset = 0;;) {
        // pread uses its own offset, so the copy starts at byte 0 whatever the source descriptor's
        // file position is, and leaves that position unmoved.
        ssize_t n = ::pread(from, buffer.data(), buffer.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = errnoText(errno);
            break;
        }
        if (n == 0) break;
        if (!writeAll(out.get(), buffer.data(), static_cast<std::size_t>(n))) {
            problem = errnoText(errno);
            break;
        }
        offset += n;
    }
    // A partly written copy is removed, so a failure leaves no file behind.
    if (!problem.empty()) ::unlink(to.c_str());
    return problem;
}

} // namespace

// The attachments folder need not exist yet; keepAttachments creates it when the first attachment
// is copied.
SimNotificationCenter::SimNotificationCenter(std::shared_ptr<TaskRunner> runner, std::shared_ptr<Clock> clock,
                                             std::shared_ptr<Application> application,
                                             std::filesystem::path attachmentsFolder)
    : runner_(std::move(runner)),
      clock_(std::move(clock)),
      application_(std::move(application)),
      attachmentsFolder_(std::move(attachmentsFolder)) {}

// All-or-nothing: each attachment is opened and copied in order, and a failure removes every copy
// made for this request, leaving kept empty. Example: with two attachments whose second copy
// fails, the first copy is unlinked and the refusal names the second. Runs with mutex_ held by
// add, which also guards attachmentCopies_.
std::optional<NotificationError> SimNotificationCenter::keepAttachments(
    const std::vector<NotificationAttachment>& attachments, std::vector<NotificationAttachment>& kept) {
    kept.clear();
    std::optional<NotificationError> refusal;
    for (const auto& attachment : attachments) {
        std::unique_ptr<FileDescriptor> in;
        refusal = openAttachmentFile(attachment.identifier, attachment.file, in);
        if (refusal) break;
        std::error_code ignored;
        std::filesystem::create_directories(attachmentsFolder_, ignored);
        // A folder kept from an earlier world may hold copies already.
        std::filesystem::path copy;
        // Names are the running copy number plus the original file name, for instance
        // "3-photo.jpg". symlink_status does not follow links, so even a dangling link counts as
        // taken and the number is raised again.
        do {
            copy =
                attachmentsFolder_ / (std::to_string(++attachmentCopies_) + "-" + attachment.file.filename().string());
        } while (std::filesystem::symlink_status(copy, ignored).type() != std::filesystem::file_type::not_found);
        if (std::string problem = copyFile(in->get(), copy); !problem.empty()) {
            refusal = NotificationError{invalidAttachmentErrorCode, "The attachment \"" + attachment.identifier +
                                                                        "\" cannot be copied: " + problem + "."};
            break;
        }
        kept.push_back(NotificationAttachment{attachment.identifier, copy});
    }
    if (refusal) {
        for (const auto& copy : kept) ::unlink(copy.file.c_str());
        kept.clear();
    }
    return refusal;
}

void SimNotificationCenter::post(Task task) {
    runner_->post(0, std::move(task));
}

// Checks run in a fixed order: an armed refusal comes first and is used up even by a request that
// would otherwise pass, then the identifier, the trigger interval (a NaN, infinite, zero or
// negative interval is refused), the authorisation and the attachments. Every call is logged in
// added_, refused or not.
void SimNotificationCenter::add(NotificationRequest request, AddCompletion completion) {
    std::optional<NotificationError> refusal;
    std::string identifier;
    std::uint64_t token = 0;
    double delay = 0;
    bool answerNow = false;
    std::vector<NotificationAttachment> kept;
    {
        std::lock_guard lock(mutex_);
        if (refusalsArmed_ > 0) {
            --refusalsArmed_;
            refusal = armedError_;
        } else if (request.identifier.empty()) {
            refusal = NotificationError{invalidIdentifierErrorCode, "The request has no identifier."};
        } else if (request.trigger && !(std::isfinite(request.trigger->seconds) && request.trigger->seconds > 0)) {
            refusal = NotificationError{invalidTriggerErrorCode, "The trigger's time interval must be greater than 0."};
        } else if (!allows(status_)) {
            refusal = NotificationError{notAllowedErrorCode, "Notifications are not allowed for this application."};
        } else if (!request.content.attachments.empty()) {
            refusal = keepAttachments(request.content.attachments, kept);
        }
        // Logged before the copied attachments replace the request's own, so addedRequests() shows
        // the paths the caller gave.
        added_.push_back(AddedRequest{request, refusal});
        if (!refusal && !request.content.attachments.empty()) request.content.attachments = std::move(kept);
        if (refusal) {
            ++refusals_;
        } else {
            identifier = request.identifier;
            // Adding an identifier that is already pending drops the old entry and issues a new
            // token, which makes the old entry's scheduled firing do nothing. The new entry goes
            // to the end of the pending list.
            auto [slot, inserted] = pendingById_.try_emplace(identifier);
            if (!inserted) pending_.erase(slot->second);
            // Because token also serves as the flag for an accepted request below, nextToken_ must
            // never yield 0.
            token = nextToken_++;
            // A request without a trigger fires after zero delay, at the runner's next pass.
            delay = request.trigger ? request.trigger->seconds : 0;
            pending_.push_back(Pending{std::move(request), token});
            slot->second = std::prev(pending_.end());
        }
        // A held completion keeps its refusal and waits for releaseAddCompletions; firing is
        // scheduled regardless.
        if (completion && holding_) {
            held_.push_back(HeldCompletion{std::move(completion), refusal});
        } else {
            answerNow = static_cast<bool>(completion);
        }
    }
    // The completion is posted before the firing, so that a request without
    // trigger is acknowledged before it is delivered.
    if (answerNow) post([completion = std::move(completion), refusal]() { completion(refusal); });
    if (token != 0) scheduleFiring(delay, identifier, token);
}

void SimNotificationCenter::scheduleFiring(double delaySeconds, const std::string& identifier, std::uint64_t token) {
    // The task copies the identifier and token so that fire can tell whether that exact request is
    // still pending.
    std::weak_ptr<SimNotificationCenter> weak = weak_from_this();
    runner_->post(delaySeconds, [weak, identifier, token]() {
        if (auto self = weak.lock()) self->fire(identifier, token);
    });
}

// A repeating request stays pending under the same token and reschedules itself after its
// interval. Example: added at t=0 with 60 seconds and repeats, it fires at 60, 120, 180 and so on
// until it is removed or replaced. A non-repeating request leaves the pending list once it fires.
void SimNotificationCenter::fire(const std::string& identifier, std::uint64_t token) {
    Notification notification;
    std::optional<double> repeatAfter;
    {
        std::lock_guard lock(mutex_);
        const auto found = pendingById_.find(identifier);
        if (found == pendingById_.end() || found->second->token != token) return; // removed or replaced since
        const auto it = found->second;
        notification = Notification{it->request, clock_->now()};
        if (it->request.trigger && it->request.trigger->repeats) {
            repeatAfter = it->request.trigger->seconds;
        } else {
            pending_.erase(it);
            pendingById_.erase(found);
        }
        // The delivery time comes from the clock at firing, not at adding.
        listDelivered(notification);
    }
    if (repeatAfter) scheduleFiring(*repeatAfter, identifier, token);
    // Outside the lock, because it asks the application for its state and posts a task.
    presentIfActive(notification);
}

// REQUIRES: mutex_ held. Keeps at most one delivered entry per identifier, in delivery order; a
// repeat delivery removes the earlier entry and appends the new one at the end.
void SimNotificationCenter::listDelivered(Notification notification) {
    auto [slot, inserted] = deliveredById_.try_emplace(notification.request.identifier);
    if (!inserted) delivered_.erase(slot->second);
    delivered_.push_back(std::move(notification));
    slot->second = std::prev(delivered_.end());
}

// REQUIRES: mutex_ held. Removes the entry and returns it, or returns nothing when the identifier
// is not delivered.
std::optional<Notification> SimNotificationCenter::unlistDelivered(const std::string& identifier) {
    const auto found = deliveredById_.find(identifier);
    if (found == deliveredById_.end()) return std::nullopt;
    std::optional<Notification> notification(std::move(*found->second));
    delivered_.erase(found->second);
    deliveredById_.erase(found);
    return notification;
}

// The application's state is read at firing time. The delegate is looked up only when the posted
// task runs, so a delegate set in between still receives the notification.
void SimNotificationCenter::presentIfActive(const Notification& notification) {
    if (application_->applicationState() != ApplicationState::active) return;
    std::weak_ptr<SimNotificationCenter> weak = weak_from_this();
    post([weak, notification]() {
        auto self = weak.lock();
        if (!self) return;
        auto delegate = self->delegate();
        if (!delegate || !delegate->handlesWillPresent()) return;
        std::size_t index;
        {
            std::lock_guard lock(self->mutex_);
            index = self->presentations_.size();
            // Recorded before willPresent is called, with no completions yet, so a delegate that
            // never calls back shows as a presentation with zero completions.
            self->presentations_.push_back(Presentation{notification.request.identifier, 0, {}});
        }
        // The entry is located by its index, which stays valid because presentations_ is only
        // appended to. Each call of the completion counts, and the last call's options are kept.
        delegate->willPresent(notification, [weak, index](NotificationPresentationOptions options) {
            auto center = weak.lock();
            if (!center) return;
            std::lock_guard lock(center->mutex_);
            auto& presentation = center->presentations_[index];
            ++presentation.completions;
            presentation.options = options;
        });
    });
}

// Works the same way as presentIfActive, but without the application-state check. The responses_
// entry records how many times the delegate's completion was called.
void SimNotificationCenter::postResponse(Notification notification, const char* actionIdentifier) {
    std::weak_ptr<SimNotificationCenter> weak = weak_from_this();
    post([weak, response = NotificationResponse{std::move(notification), actionIdentifier}]() {
        auto self = weak.lock();
        if (!self) return;
        auto delegate = self->delegate();
        if (!delegate || !delegate->handlesDidReceive()) return;
        std::size_t index;
        {
            std::lock_guard lock(self->mutex_);
            index = self->responses_.size();
            self->responses_.push_back(
                Response{response.notification.request.identifier, response.actionIdentifier, 0});
        }
        delegate->didReceive(response, [weak, index]() {
            auto center = weak.lock();
            if (!center) return;
            std::lock_guard lock(center->mutex_);
            ++center->responses_[index].completions;
        });
    });
}

// Every call is counted and every identifier is logged, even unknown ones. Removing a pending
// entry also cancels its scheduled firing, because fire then finds no entry. Delivered
// notifications are not touched.
void SimNotificationCenter::removePendingNotificationRequests(const std::vector<std::string>& identifiers) {
    std::lock_guard lock(mutex_);
    ++pendingRemovals_;
    removedPending_.insert(removedPending_.end(), identifiers.begin(), identifiers.end());
    for (const auto& identifier : identifiers) {
        const auto found = pendingById_.find(identifier);
        if (found == pendingById_.end()) continue;
        pending_.erase(found->second);
        pendingById_.erase(found);
    }
}

// Unlike dismiss, this posts no response to the delegate.
void SimNotificationCenter::removeDeliveredNotifications(const std::vector<std::string>& identifiers) {
    std::lock_guard lock(mutex_);
    ++deliveredRemovals_;
    removedDelivered_.insert(removedDelivered_.end(), identifiers.begin(), identifiers.end());
    for (const auto& identifier : identifiers) unlistDelivered(identifier);
}

// The counter moves at once, but the list is read when the task runs, so a change made in between
// is included. If the center is gone by then, the handler gets an empty list.
void SimNotificationCenter::getPendingNotificationRequests(PendingHandler handler) {
    if (!handler) return;
    {
        std::lock_guard lock(mutex_);
        ++pendingQueries_;
    }
    std::weak_ptr<SimNotificationCenter> weak = weak_from_this();
    post([weak, handler = std::move(handler)]() {
        auto self = weak.lock();
        handler(self ? self->pending() : std::vector<NotificationRequest>{});
    });
}

void SimNotificationCenter::getDeliveredNotifications(DeliveredHandler handler) {
    if (!handler) return;
    {
        std::lock_guard lock(mutex_);
        ++deliveredQueries_;
    }
    std::weak_ptr<SimNotificationCenter> weak = weak_from_this();
    post([weak, handler = std::move(handler)]() {
        auto self = weak.lock();
        handler(self ? self->delivered() : std::vector<Notification>{});
    });
}

// Counted even without a handler. The answer reflects the status when the task runs and does not
// change it; only setAuthorization and setAuthorizationStatus do. If the center is gone, the
// answer is false with no error.
void SimNotificationCenter::requestAuthorization(AuthorizationHandler handler) {
    {
        std::lock_guard lock(mutex_);
        ++authorizationRequests_;
    }
    if (!handler) return;
    std::weak_ptr<SimNotificationCenter> weak = weak_from_this();
    post([weak, handler = std::move(handler)]() {
        bool allowed = false;
        std::optional<NotificationError> error;
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->mutex_);
            allowed = allows(self->status_);
            error = self->authorizationError_;
        }
        handler(allowed, std::move(error));
    });
}

void SimNotificationCenter::getAuthorizationStatus(AuthorizationStatusHandler handler) {
    if (!handler) return;
    std::weak_ptr<SimNotificationCenter> weak = weak_from_this();
    post([weak, handler = std::move(handler)]() {
        // The answer given when the center is gone by the time the task runs.
        auto status = NotificationAuthorizationStatus::notDetermined;
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->mutex_);
            status = self->status_;
        }
        handler(status);
    });
}

// The error is kept for every later requestAuthorization answer until it is set again.
void SimNotificationCenter::setAuthorization(bool allowed, std::optional<NotificationError> requestError) {
    std::lock_guard lock(mutex_);
    status_ = allowed ? NotificationAuthorizationStatus::authorized : NotificationAuthorizationStatus::denied;
    authorizationError_ = std::move(requestError);
}

void SimNotificationCenter::setAuthorizationStatus(NotificationAuthorizationStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

// Replaces any refusals still armed rather than adding to them; a count of 0 disarms.
void SimNotificationCenter::refuseNextAdds(std::size_t count, NotificationError error) {
    std::lock_guard lock(mutex_);
    refusalsArmed_ = count;
    armedError_ = std::move(error);
}

// Turning holding off does not release completions already held; releaseAddCompletions does that.
void SimNotificationCenter::holdAddCompletions(bool hold) {
    std::lock_guard lock(mutex_);
    holding_ = hold;
}

// Held completions are posted in the order they were held. The return value counts completions
// released, not ones already called.
std::size_t SimNotificationCenter::releaseAddCompletions() {
    std::deque<HeldCompletion> released;
    {
        std::lock_guard lock(mutex_);
        released.swap(held_);
    }
    for (auto& held : released) {
        post([completion = std::move(held.completion), error = std::move(held.error)]() { completion(error); });
    }
    return released.size();
}

// The notification stays in the delivered list; compare with dismiss.
bool SimNotificationCenter::tap(const std::string& identifier) {
    auto notification = deliveredNotification(identifier);
    if (!notification) return false;
    postResponse(std::move(*notification), NotificationResponse::defaultActionIdentifier);
    return true;
}

bool SimNotificationCenter::dismiss(const std::string& identifier) {
    std::optional<Notification> notification;
    {
        std::lock_guard lock(mutex_);
        notification = unlistDelivered(identifier);
    }
    if (!notification) return false;
    postResponse(std::move(*notification), NotificationResponse::dismissActionIdentifier);
    return true;
}

// Removes the notification without telling the delegate; answers false when it was not delivered.
bool SimNotificationCenter::clearDelivered(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    return unlistDelivered(identifier).has_value();
}

std::size_t SimNotificationCenter::clearAllDelivered() {
    std::lock_guard lock(mutex_);
    deliveredById_.clear();
    return std::exchange(delivered_, {}).size();
}

// Lists the notification as delivered at once. It bypasses the pending list, authorisation, armed
// refusals and the added_ log, and still replaces any delivered entry with the same identifier.
void SimNotificationCenter::deliverRemote(NotificationRequest request) {
    Notification notification{std::move(request), clock_->now()};
    {
        std::lock_guard lock(mutex_);
        listDelivered(notification);
    }
    presentIfActive(notification);
}

// The notification may be absent and is passed on unchanged.
void SimNotificationCenter::openSettings(std::optional<Notification> notification) {
    std::weak_ptr<SimNotificationCenter> weak = weak_from_this();
    post([weak, notification = std::move(notification)]() {
        auto self = weak.lock();
        if (!self) return;
        auto delegate = self->delegate();
        if (delegate && delegate->handlesOpenSettings()) delegate->openSettings(notification);
    });
}

// In the order of adding; a replaced request appears at the position of its latest add.
std::vector<NotificationRequest> SimNotificationCenter::pending() const {
    std::lock_guard lock(mutex_);
    std::vector<NotificationRequest> requests;
    requests.reserve(pending_.size());
    for (const auto& p : pending_) requests.push_back(p.request);
    return requests;
}

std::vector<Notification> SimNotificationCenter::delivered() const {
    std::lock_guard lock(mutex_);
    return {delivered_.begin(), delivered_.end()};
}

std::optional<NotificationRequest> SimNotificationCenter::pendingRequest(const std::string& identifier) const {
    std::lock_guard lock(mutex_);
    const auto found = pendingById_.find(identifier);
    if (found == pendingById_.end()) return std::nullopt;
    return found->second->request;
}

std::optional<Notification> SimNotificationCenter::deliveredNotification(const std::string& identifier) const {
    std::lock_guard lock(mutex_);
    const auto found = deliveredById_.find(identifier);
    if (found == deliveredById_.end()) return std::nullopt;
    return *found->second;
}

// The most recently delivered notification, counting a redelivery under an existing identifier.
std::optional<Notification> SimNotificationCenter::latestDelivered() const {
    std::lock_guard lock(mutex_);
    if (delivered_.empty()) return std::nullopt;
    return delivered_.back();
}

std::vector<SimNotificationCenter::AddedRequest> SimNotificationCenter::addedRequests() const {
    std::lock_guard lock(mutex_);
    return {added_.begin(), added_.end()};
}

std::vector<SimNotificationCenter::Presentation> SimNotificationCenter::presentations() const {
    std::lock_guard lock(mutex_);
    return presentations_;
}

std::vector<SimNotificationCenter::Response> SimNotificationCenter::responses() const {
    std::lock_guard lock(mutex_);
    return responses_;
}

// Includes refused adds; refusalCount() gives those alone.
std::size_t SimNotificationCenter::addCount() const {
    std::lock_guard lock(mutex_);
    return added_.size();
}

std::size_t SimNotificationCenter::refusalCount() const {
    std::lock_guard lock(mutex_);
    return refusals_;
}

std::size_t SimNotificationCenter::pendingRemovalCount() const {
    std::lock_guard lock(mutex_);
    return pendingRemovals_;
}

std::vector<std::string> SimNotificationCenter::removedPendingIdentifiers() const {
    std::lock_guard lock(mutex_);
    return removedPending_;
}

std::size_t SimNotificationCenter::deliveredRemovalCount() const {
    std::lock_guard lock(mutex_);
    return deliveredRemovals_;
}

std::vector<std::string> SimNotificationCenter::removedDeliveredIdentifiers() const {
    std::lock_guard lock(mutex_);
    return removedDelivered_;
}

std::size_t SimNotificationCenter::pendingQueryCount() const {
    std::lock_guard lock(mutex_);
    return pendingQueries_;
}

std::size_t SimNotificationCenter::deliveredQueryCount() const {
    std::lock_guard lock(mutex_);
    return deliveredQueries_;
}

std::size_t SimNotificationCenter::authorizationRequestCount() const {
    std::lock_guard lock(mutex_);
    return authorizationRequests_;
}

std::size_t SimNotificationCenter::completionsHeld() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

} // namespace platform::sim

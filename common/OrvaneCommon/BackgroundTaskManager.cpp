/*
 * Shares one platform background task among many holders. The manager's start() asks its State for
 * a numbered token; State begins the platform task when the first token is taken and ends it when
 * the last is released. State sits behind a shared_ptr held by the manager and by every Token, so
 * tokens that outlive the manager still reach it. Platform and time-out callbacks hold only a weak
 * reference and carry an epoch, so a late expiry of an ended task is dropped. All bookkeeping
 * changes under one mutex; handlers, platform end calls and dropped handler captures run after it
 * is released.
 */
#include "OrvaneCommon/BackgroundTaskManager.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace orvane {
namespace {

// Process-wide flag for every manager; only the static entry points touch it, and State never
// reads it.
std::atomic<bool> appInBackground{false};

} // namespace

// Derives from enable_shared_from_this so take() can give callbacks weak references; this requires
// ownership by a shared_ptr, which the manager's constructor provides.
class BackgroundTaskManager::State : public std::enable_shared_from_this<State> {
public:
    State(std::shared_ptr<platform::Application> application, std::string name, std::shared_ptr<DispatchQueue> queue,
          double timeout)
        : application_(std::move(application)), name_(std::move(name)), queue_(std::move(queue)), timeout_(timeout) {}

    std::uint64_t take(std::function<void()> handler) {
        std::lock_guard lock(mutex_);
        const std::uint64_t id = nextToken_++;
        held_.emplace(id, std::move(handler));
        if (task_ == platform::invalidBackgroundTask && application_) {
            // Each begin gets a new epoch. Example: a task begun at epoch 1 ends, the next begins
            // at epoch 2, then the first task's time-out fires with 1 and expire() ignores it.
            const std::uint64_t epoch = ++epoch_;
            std::weak_ptr<State> weak = weak_from_this();
            // If the platform answers invalidBackgroundTask, task_ stays invalid and the next
            // take() asks again.
            task_ = application_->beginBackgroundTask(name_, [weak, epoch] {
                if (auto state = weak.lock()) state->expire(epoch);
            });
            // Armed only for a granted task. It reuses expire() with the same epoch, so the first
            // of platform expiry and time-out wins and the other is ignored.
            if (task_ != platform::invalidBackgroundTask && queue_ && timeout_ > 0) {
                queue_->asyncAfter(timeout_, [weak, epoch] {
                    if (auto state = weak.lock()) state->expire(epoch);
                });
            }
        }
        return id;
    }

    void release(std::uint64_t id) {
        // Released after the lock: the handler's captures are the caller's.
        decltype(held_)::node_type released;
        platform::BackgroundTaskIdentifier ended = platform::invalidBackgroundTask;
        {
            std::lock_guard lock(mutex_);
            released = held_.extract(id);
            // Returns without ending the task when the id was not held (already released, voided,
            // or 0) or other tokens remain.
            if (released.empty() || !held_.empty()) return;
            ended = std::exchange(task_, platform::invalidBackgroundTask);
        }
        endPlatformTask(ended);
    }

    bool isHeld(std::uint64_t id) const {
        std::lock_guard lock(mutex_);
        return held_.contains(id);
    }

    // The platform (or the time-out) expired the task begun at `epoch`.
    void expire(std::uint64_t epoch) {
        // Walks held_ in ascending id order, the order tokens were taken, skipping empty handlers;
        // clearing held_ makes those tokens' later release() find nothing.
        std::vector<std::function<void()>> handlers;
        platform::BackgroundTaskIdentifier ended = platform::invalidBackgroundTask;
        {
            std::lock_guard lock(mutex_);
            // Ignores a stale epoch and a task already ended by release() or endAll().
            if (epoch != epoch_ || task_ == platform::invalidBackgroundTask) return;
            handlers.reserve(held_.size());
            for (auto& entry : held_) {
                if (entry.second) handlers.push_back(std::move(entry.second));
            }
            held_.clear();
            ended = std::exchange(task_, platform::invalidBackgroundTask);
        }
        // Runs handlers unlocked and before the end call, so a handler may call start(), which
        // begins a fresh task under a new epoch.
        for (auto& handler : handlers) handler();
        endPlatformTask(ended);
    }

    void endAll() {
        // Swapping held_ out voids every token without calling a handler.
        std::map<std::uint64_t, std::function<void()>> dropped; // released after the lock
        platform::BackgroundTaskIdentifier ended = platform::invalidBackgroundTask;
        {
            std::lock_guard lock(mutex_);
            dropped.swap(held_);
            ended = std::exchange(task_, platform::invalidBackgroundTask);
        }
        endPlatformTask(ended);
    }

    std::size_t heldCount() const {
        std::lock_guard lock(mutex_);
        return held_.size();
    }

    bool isTaskOpen() const {
        std::lock_guard lock(mutex_);
        return task_ != platform::invalidBackgroundTask;
    }

    const std::string& name() const { return name_; }

private:
    // Skips the invalid identifier and a null application, so callers can pass whatever they
    // exchanged out of task_.
    void endPlatformTask(platform::BackgroundTaskIdentifier task) {
        if (task != platform::invalidBackgroundTask && application_) application_->endBackgroundTask(task);
    }

    const std::shared_ptr<platform::Application> application_;
    const std::string name_;
    const std::shared_ptr<DispatchQueue> queue_;
    const double timeout_;

    mutable std::mutex mutex_;
    // Guarded by mutex_. Held tokens in the order they were taken, with
    // their expiration handlers.
    std::map<std::uint64_t, std::function<void()>> held_;
    // Starts at 1, so id 0, carried by empty and moved-from tokens, never matches a held entry.
    std::uint64_t nextToken_ = 1;
    platform::BackgroundTaskIdentifier task_ = platform::invalidBackgroundTask;
    // Counts the platform tasks begun, so a late expiry of an ended one is ignored.
    std::uint64_t epoch_ = 0;
};

BackgroundTaskManager::Token::Token(std::shared_ptr<State> state, std::uint64_t id)
    : state_(std::move(state)), id_(id) {}

BackgroundTaskManager::Token::Token(Token&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

// Ends this token's own share first; the self-check keeps a self-move from ending the share it
// keeps.
BackgroundTaskManager::Token& BackgroundTaskManager::Token::operator=(Token&& other) noexcept {
    if (this != &other) {
        end();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

BackgroundTaskManager::Token::~Token() {
    end();
}

void BackgroundTaskManager::Token::end() {
    // Moving state_ out makes end() idempotent: a second call, or the destructor after end(),
    // finds no state.
    if (auto state = std::move(state_)) state->release(id_);
    id_ = 0;
}

bool BackgroundTaskManager::Token::isHeld() const {
    return state_ && state_->isHeld(id_);
}

BackgroundTaskManager::BackgroundTaskManager(std::shared_ptr<platform::Application> application, std::string name,
                                             std::shared_ptr<DispatchQueue> queue, double timeout)
    : state_(std::make_shared<State>(std::move(application), std::move(name), std::move(queue), timeout)) {}

BackgroundTaskManager::~BackgroundTaskManager() = default;

BackgroundTaskManager::Token BackgroundTaskManager::start(std::function<void()> expirationHandler) {
    const std::uint64_t id = state_->take(std::move(expirationHandler));
    return Token(state_, id);
}

void BackgroundTaskManager::end() {
    state_->endAll();
}

std::size_t BackgroundTaskManager::heldTokenCount() const {
    return state_->heldCount();
}

bool BackgroundTaskManager::isTaskOpen() const {
    return state_->isTaskOpen();
}

const std::string& BackgroundTaskManager::name() const {
    return state_->name();
}

void BackgroundTaskManager::appEnteredBackground() {
    appInBackground.store(true);
}

void BackgroundTaskManager::appEnteredForeground() {
    appInBackground.store(false);
}

bool BackgroundTaskManager::isAppInBackground() {
    return appInBackground.load();
}

} // namespace orvane

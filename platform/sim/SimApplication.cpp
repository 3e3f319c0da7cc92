/*
 * An in-memory Application whose answers scripts set and whose effects tests read back, with every
 * member taking mutex_. Background tasks live in tasks_, keyed by identifiers handed out from 1
 * upward, and they stay there once ended; the counters, openBackgroundTasks and
 * backgroundTaskHistory read them from there. expireBackgroundTask runs a task's handler outside
 * the lock, so the handler may call endBackgroundTask, which marks the task ended and drops its
 * handler. URL checks lower-case the scheme and look it up in the list that setOpenableSchemes
 * stored in lower case.
 */
#include "platform/sim/SimApplication.hpp"

#include "platform/Url.hpp"

#include <algorithm>

namespace platform::sim {
namespace {

// Maps only the bytes A to Z. Every other byte, including those of non-ASCII characters, is kept,
// so "HTTPS" becomes "https".
std::string asciiLowerCase(std::string_view text) {
    std::string lower(text);
    for (auto& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

} // namespace

ApplicationState SimApplication::applicationState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

BackgroundTaskIdentifier SimApplication::beginBackgroundTask(const std::string& name,
                                                             std::function<void()> expirationHandler) {
    std::lock_guard lock(mutex_);
    if (!grantsTime_) return invalidBackgroundTask;
    // Identifiers only grow, so the map's key order is the order in which tasks began;
    // openBackgroundTasks and expireAllBackgroundTasks rely on this to go oldest first.
    const auto identifier = nextIdentifier_++;
    tasks_[identifier] = Task{name, std::move(expirationHandler)};
    ++begun_;
    return identifier;
}

void SimApplication::endBackgroundTask(BackgroundTaskIdentifier identifier) {
    std::function<void()> handler; // released after the lock: its captures may be the host's
    std::lock_guard lock(mutex_);
    // Ending the invalid identifier, as a caller may after a refused begin, is a quiet no-op and
    // does not count as a stray end.
    if (identifier == invalidBackgroundTask) return;
    auto it = tasks_.find(identifier);
    // Ended tasks stay in the map, so a second end of the same identifier lands here and counts as
    // stray, as does an identifier never handed out.
    if (it == tasks_.end() || it->second.ended) {
        ++strayEnds_;
        return;
    }
    it->second.ended = true;
    handler.swap(it->second.expirationHandler);
    ++ended_;
}

void SimApplication::setApplicationState(ApplicationState state) {
    std::lock_guard lock(mutex_);
    state_ = state;
}

void SimApplication::setGrantsBackgroundTime(bool grants) {
    std::lock_guard lock(mutex_);
    grantsTime_ = grants;
}

std::optional<std::string> SimApplication::bundleIdentifier() const {
    std::lock_guard lock(mutex_);
    return bundleIdentifier_;
}

void SimApplication::setBundleIdentifier(std::optional<std::string> identifier) {
    std::lock_guard lock(mutex_);
    bundleIdentifier_ = std::move(identifier);
}

bool SimApplication::canOpenURL(const std::string& url) const {
    const auto scheme = uriScheme(url);
    if (scheme.empty()) return false;
    std::lock_guard lock(mutex_);
    return std::ranges::find(openableSchemes_, asciiLowerCase(scheme)) != openableSchemes_.end();
}

void SimApplication::openURL(const std::string& url, std::function<void(bool opened)> completion) {
    // canOpenURL locks on its own, so the check and the record below are two separate locked
    // steps. The completion then runs with no lock held and may call back into this object.
    const bool opened = canOpenURL(url);
    {
        std::lock_guard lock(mutex_);
        openedURLs_.push_back(url);
    }
    if (completion) completion(opened);
}

void SimApplication::setOpenableSchemes(std::vector<std::string> schemes) {
    std::lock_guard lock(mutex_);
    openableSchemes_.clear();
    for (const auto& scheme : schemes) openableSchemes_.push_back(asciiLowerCase(scheme));
}

std::vector<std::string> SimApplication::openedURLs() const {
    std::lock_guard lock(mutex_);
    return openedURLs_;
}

bool SimApplication::expireBackgroundTask(BackgroundTaskIdentifier identifier) {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        auto it = tasks_.find(identifier);
        if (it == tasks_.end() || it->second.ended) return false;
        // Copied rather than moved, so a task whose handler does not end it stays open, keeps its
        // handler and can be expired again.
        handler = it->second.expirationHandler;
    }
    if (handler) handler(); // outside the lock: the handler ends the task
    return true;
}

std::size_t SimApplication::expireAllBackgroundTasks() {
    std::size_t count = 0;
    // Works on a snapshot of the open identifiers. A task ended meanwhile is skipped and not
    // counted, and tasks begun by the handlers are not expired in this pass.
    for (auto identifier : openBackgroundTasks()) {
        if (expireBackgroundTask(identifier)) ++count;
    }
    return count;
}

std::size_t SimApplication::backgroundTasksBegun() const {
    std::lock_guard lock(mutex_);
    return begun_;
}

std::size_t SimApplication::backgroundTasksEnded() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

std::size_t SimApplication::strayBackgroundTaskEnds() const {
    std::lock_guard lock(mutex_);
    return strayEnds_;
}

std::vector<BackgroundTaskIdentifier> SimApplication::openBackgroundTasks() const {
    std::lock_guard lock(mutex_);
    std::vector<BackgroundTaskIdentifier> open;
    for (const auto& [identifier, task] : tasks_) {
        if (!task.ended) open.push_back(identifier);
    }
    return open;
}

std::size_t SimApplication::openBackgroundTaskCount(const std::string& name) const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [identifier, task] : tasks_) {
        if (!task.ended && task.name == name) ++count;
    }
    return count;
}

std::vector<SimApplication::TaskRecord> SimApplication::backgroundTaskHistory() const {
    std::lock_guard lock(mutex_);
    std::vector<TaskRecord> history;
    for (const auto& [identifier, task] : tasks_) history.push_back({identifier, task.name, task.ended});
    return history;
}

} // namespace platform::sim

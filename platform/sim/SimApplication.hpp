#pragma once

#include "platform/Application.hpp"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::sim {

// The simulated application object. Scripts move it between foreground and
// background, expire its background tasks and say which URL schemes open;
// counters and records say what the kit did.
//
// openURL calls its completion inline, on the calling thread, before it
// returns: the application object owns no queue to post it on.
class SimApplication final : public Application {
public:
    ApplicationState applicationState() const override;
    BackgroundTaskIdentifier beginBackgroundTask(const std::string& name,
                                                 std::function<void()> expirationHandler) override;
    void endBackgroundTask(BackgroundTaskIdentifier identifier) override;
    std::optional<std::string> bundleIdentifier() const override;
    // True when `url` is an absolute URI whose scheme is openable.
    bool canOpenURL(const std::string& url) const override;
    // Records `url`, openable or not, then calls `completion` with canOpenURL(url).
    void openURL(const std::string& url, std::function<void(bool opened)> completion = {}) override;

    // Scripting.
    void setApplicationState(ApplicationState state);
    // When false, beginBackgroundTask answers invalidBackgroundTask.
    void setGrantsBackgroundTime(bool grants);
    // None by default.
    void setBundleIdentifier(std::optional<std::string> identifier);
    // The schemes that open, compared without regard to ASCII case; none by
    // default.
    void setOpenableSchemes(std::vector<std::string> schemes);
    // Calls the expiry handler of a task that is still open (on the calling
    // thread); answers false when the task is not open.
    bool expireBackgroundTask(BackgroundTaskIdentifier identifier);
    // Expires every open task, oldest first; answers how many.
    std::size_t expireAllBackgroundTasks();

    // Inspection.
    struct TaskRecord {
        BackgroundTaskIdentifier identifier;
        std::string name;
        bool ended;
    };
    std::size_t backgroundTasksBegun() const;
    std::size_t backgroundTasksEnded() const;
    // Ends of unknown or already-ended identifiers (other than invalidBackgroundTask).
    std::size_t strayBackgroundTaskEnds() const;
    std::vector<BackgroundTaskIdentifier> openBackgroundTasks() const;
    std::size_t openBackgroundTaskCount(const std::string& name) const;
    std::vector<TaskRecord> backgroundTaskHistory() const;
    // Every URL handed to openURL, in order, whether it opened or not.
    std::vector<std::string> openedURLs() const;

private:
    struct Task {
        std::string name;
        std::function<void()> expirationHandler;
        bool ended = false;
    };

    mutable std::mutex mutex_;
    // Guarded by mutex_.
    ApplicationState state_ = ApplicationState::active;
    bool grantsTime_ = true;
    std::optional<std::string> bundleIdentifier_;
    BackgroundTaskIdentifier nextIdentifier_ = 1;
    std::map<BackgroundTaskIdentifier, Task> tasks_;
    std::size_t begun_ = 0;
    std::size_t ended_ = 0;
    std::size_t strayEnds_ = 0;
    std::vector<std::string> openableSchemes_; // lower case
    std::vector<std::string> openedURLs_;
};

} // namespace platform::sim

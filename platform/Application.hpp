#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

enum class ApplicationState { active, inactive, background };

using BackgroundTaskIdentifier = std::uint64_t;
// Answered by beginBackgroundTask when the platform grants no time.
inline constexpr BackgroundTaskIdentifier invalidBackgroundTask = 0;

// The application object: its state and the background tasks that keep it
// running for a while after it leaves the foreground.
class Application {
public:
    virtual ~Application() = default;

    virtual ApplicationState applicationState() const = 0;

    // Asks for background time under `name`. `expirationHandler` is called (on
    // the main thread of the platform) when the time runs out; it must end the
    // task. Answers invalidBackgroundTask when no time is granted.
    virtual BackgroundTaskIdentifier beginBackgroundTask(const std::string& name,
                                                         std::function<void()> expirationHandler) = 0;

    // Ends a task begun above. Ending invalidBackgroundTask, or a task already
    // ended, does nothing.
    virtual void endBackgroundTask(BackgroundTaskIdentifier identifier) = 0;

    // The identifier of the application's main bundle; none when it has none.
    virtual std::optional<std::string> bundleIdentifier() const = 0;
};

} // namespace platform

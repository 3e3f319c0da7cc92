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

// The application object: its state, the background tasks that keep it
// running for a while after it leaves the foreground, and the opening of URLs
// in the program the system chooses for them.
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

    // Whether openURL could hand `url` to a program that opens it: false when
    // `url` is not an absolute URI (isAbsoluteUri) or nothing opens its
    // scheme. Any thread.
    virtual bool canOpenURL(const std::string& url) const = 0;

    // Hands `url` to the program that opens it, without waiting for that
    // program. `completion`, when given, is called exactly once: true when
    // the URL was handed over, false when it was not (not an absolute URI,
    // nothing opens it, the program could not be started). It may be called
    // before openURL returns, on the calling thread: REQUIRES: the caller
    // holds no lock that `completion` takes. Any thread.
    virtual void openURL(const std::string& url, std::function<void(bool opened)> completion = {}) = 0;
};

} // namespace platform

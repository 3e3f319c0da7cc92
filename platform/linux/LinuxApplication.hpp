#pragma once

#include "platform/Application.hpp"

#include <optional>
#include <string>

namespace platform::linuxos {

// The application object of a Linux process: always in the foreground, no
// background time, and URLs opened by a desktop opener program ("xdg-open").
//
// The opener is started with posix_spawnp, never through a shell, with the
// URL as its one argument. A small detached thread per opener started waits
// for that process alone (waitpid on its pid), so the host's own SIGCHLD
// handling is left as it is. openURL does not wait for the opener to finish:
// an opener may stay until the program it started exits.
//
// Thread-safe: every member is constant after construction.
class LinuxApplication final : public Application {
public:
    // `opener` is a program name looked up on PATH, or a path when it holds a
    // "/".
    explicit LinuxApplication(std::string opener = "xdg-open",
                              std::optional<std::string> bundleIdentifier = std::nullopt);

    // Always ApplicationState::active.
    ApplicationState applicationState() const override;
    // Grants no time: answers invalidBackgroundTask and never calls the handler.
    BackgroundTaskIdentifier beginBackgroundTask(const std::string& name,
                                                 std::function<void()> expirationHandler) override;
    // Does nothing.
    void endBackgroundTask(BackgroundTaskIdentifier identifier) override;
    std::optional<std::string> bundleIdentifier() const override;

    // True when `url` is an absolute URI and the opener is an executable
    // regular file (found on PATH when it is a bare name). Whether some
    // program handles the scheme is the opener's business.
    bool canOpenURL(const std::string& url) const override;
    // Starts the opener with `url` and calls `completion` inline: true when
    // the opener started, false when `url` is not an absolute URI or the
    // start failed (one warning on stderr). The opener's exit status is not
    // awaited.
    void openURL(const std::string& url, std::function<void(bool opened)> completion = {}) override;

private:
    const std::string opener_;
    const std::optional<std::string> bundleIdentifier_;
};

} // namespace platform::linuxos

#pragma once

#include "platform/Application.hpp"

#include <optional>
#include <string>
#include <vector>

namespace platform::linuxos {

// The schemes a Linux application opens unless its host says otherwise:
// http, https, mailto and tel.
std::vector<std::string> defaultOpenedSchemes();

// The application object of a Linux process: always in the foreground, no
// background time, and URLs opened by a desktop opener program ("xdg-open").
//
// Only URLs of the schemes the host allows reach the opener; any other (a
// "file:" or "smb:" address from server content, a custom scheme) is refused.
// The opener is started without a shell, with the URL as its one argument,
// its standard streams on /dev/null, no other descriptor of the host open,
// an empty signal mask and default signal actions. It is started twice
// removed: an intermediate child starts it and exits at once, so it is
// reaped inside openURL and the opener itself is no child of the host (the
// system reaps it). No thread waits for it, and the host's own SIGCHLD
// handling is left as it is. openURL waits until the opener has started, not
// until it finishes: an opener may stay until the program it started exits.
//
// Thread-safe: every member is constant after construction.
class LinuxApplication final : public Application {
public:
    // `opener` is a program name looked up on PATH, or a path when it holds a
    // "/". `openedSchemes` are the schemes handed to it, in any case.
    explicit LinuxApplication(std::string opener = "xdg-open",
                              std::optional<std::string> bundleIdentifier = std::nullopt,
                              std::vector<std::string> openedSchemes = defaultOpenedSchemes());

    // Always ApplicationState::active.
    ApplicationState applicationState() const override;
    // Grants no time: answers invalidBackgroundTask and never calls the handler.
    BackgroundTaskIdentifier beginBackgroundTask(const std::string& name,
                                                 std::function<void()> expirationHandler) override;
    // Does nothing.
    void endBackgroundTask(BackgroundTaskIdentifier identifier) override;
    std::optional<std::string> bundleIdentifier() const override;

    // True when `url` is an absolute URI of an opened scheme and the opener
    // is an executable regular file (found on PATH when it is a bare name).
    // Whether some program handles the scheme is the opener's business.
    bool canOpenURL(const std::string& url) const override;
    // Starts the opener with `url` and calls `completion` inline: true when
    // the opener started, false when `url` is not an absolute URI, its scheme
    // is not opened, or the start failed (one warning on stderr for the last
    // two). The opener's exit status is not awaited.
    void openURL(const std::string& url, std::function<void(bool opened)> completion = {}) override;

    // The schemes handed to the opener, in lower case.
    const std::vector<std::string>& openedSchemes() const { return openedSchemes_; }

private:
    bool opens(const std::string& url) const;

    const std::string opener_;
    const std::optional<std::string> bundleIdentifier_;
    const std::vector<std::string> openedSchemes_;
};

} // namespace platform::linuxos

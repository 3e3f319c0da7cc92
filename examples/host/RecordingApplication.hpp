#pragma once

#include "host/Account.hpp"
#include "platform/Application.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace host {

// The application object as the kit sees it in the host: every call goes to
// the simulated application, and the background tasks begun, ended and
// expired are written to the account. A task ended twice, or one never
// begun, is written as a stray end. Each URL handed to openURL is written
// when its completion comes: opened, or not.
//
// Threads: the thread that drives the world (the kit's queues and the
// platform's main thread all run there).
class RecordingApplication final : public platform::Application {
public:
    // REQUIRES: application and account are not null.
    RecordingApplication(std::shared_ptr<platform::Application> application, std::shared_ptr<Account> account);

    platform::ApplicationState applicationState() const override;
    platform::BackgroundTaskIdentifier beginBackgroundTask(const std::string& name,
                                                           std::function<void()> expirationHandler) override;
    void endBackgroundTask(platform::BackgroundTaskIdentifier identifier) override;
    std::optional<std::string> bundleIdentifier() const override { return application_->bundleIdentifier(); }
    bool canOpenURL(const std::string& url) const override { return application_->canOpenURL(url); }
    void openURL(const std::string& url, std::function<void(bool opened)> completion = {}) override;

    std::size_t begun() const { return begun_; }
    std::size_t ended() const { return ended_; }
    std::size_t strayEnds() const { return strayEnds_; }
    std::size_t openTasks() const { return open_.size(); }

private:
    const std::shared_ptr<platform::Application> application_;
    const std::shared_ptr<Account> account_;
    std::map<platform::BackgroundTaskIdentifier, std::string> open_; // identifier -> name
    std::size_t begun_ = 0;
    std::size_t ended_ = 0;
    std::size_t strayEnds_ = 0;
};

} // namespace host

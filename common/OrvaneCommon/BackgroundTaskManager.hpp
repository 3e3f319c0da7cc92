#pragma once

#include "OrvaneCommon/DispatchQueue.hpp"
#include "platform/Application.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orvane {

// One named background task of the platform, shared by everything that needs
// background time for a while.
//
// start() hands out a token. The platform task (`name`) is begun when the
// first token is taken and stays open while any token is held; ending the
// last held token (Token::end(), or its destruction) ends it. So a caller
// that keeps its token in a scope ends its share on every path, early
// returns included.
//
// Expiry: when the platform says the time is up, every held token's
// expiration handler is called (in the order the tokens were taken, outside
// the manager's lock, on the platform's thread), the platform task is ended,
// and the tokens are void: ending them afterwards does nothing. A token taken
// later begins a new platform task.
//
// Time-out: 0.0 (or less) sets no limit of the manager's own; the task lasts
// until its last token ends or the platform expires it. A positive time-out
// with a queue treats the task as expired that many seconds (on the
// platform's clock) after it was begun, on that queue; without a queue the
// time-out is not used.
//
// A platform that grants no time (a Linux application answers
// invalidBackgroundTask) still hands out tokens; they hold no platform task,
// and the next start() asks the platform again. Without an application
// object the same holds.
//
// appEnteredBackground() / appEnteredForeground(): the application's state
// as its relays report it, for every manager of the process
// (isAppInBackground()). A task begun in the foreground runs on in the
// background, so the calls neither begin nor end tasks.
//
// Thread-safe: any thread may take, end or destroy tokens. Tokens may outlive
// the manager.
class BackgroundTaskManager {
public:
    class State;

    // A share of the background task. Move-only; ends itself when destroyed.
    class Token {
    public:
        Token() = default;
        Token(Token&& other) noexcept;
        Token& operator=(Token&& other) noexcept;
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        ~Token();

        // Gives up this share; the platform task ends with the last share.
        // Does nothing on a token already ended, voided by expiry or empty.
        void end();
        // Whether the token still holds its share (not ended, not expired).
        bool isHeld() const;

    private:
        friend class BackgroundTaskManager;
        Token(std::shared_ptr<State> state, std::uint64_t id);

        std::shared_ptr<State> state_;
        std::uint64_t id_ = 0;
    };

    // `application`: the platform's application object (null: no time).
    // `queue` and `timeout`: see the time-out above.
    BackgroundTaskManager(std::shared_ptr<platform::Application> application, std::string name,
                          std::shared_ptr<DispatchQueue> queue = nullptr, double timeout = 0.0);
    ~BackgroundTaskManager();
    BackgroundTaskManager(const BackgroundTaskManager&) = delete;
    BackgroundTaskManager& operator=(const BackgroundTaskManager&) = delete;

    // Takes a share of the task, beginning the platform task when none is
    // open. `expirationHandler` (may be empty) is called once if the task
    // expires while this token is held.
    [[nodiscard]] Token start(std::function<void()> expirationHandler);

    // Ends the platform task now and voids every held token, calling no
    // handler. Does nothing when no token is held.
    void end();

    // The number of tokens held now.
    std::size_t heldTokenCount() const;
    // Whether a platform task is open now (false on a platform granting no time).
    bool isTaskOpen() const;
    const std::string& name() const;

    static void appEnteredBackground();
    static void appEnteredForeground();
    // False until appEnteredBackground() is called.
    static bool isAppInBackground();

private:
    std::shared_ptr<State> state_;
};

} // namespace orvane

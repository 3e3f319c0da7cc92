#pragma once

#include "OrvaneActions/model/NotifyDisplayToNotificationManagerProtocol.hpp"
#include "OrvaneActions/model/PlaceNotificationReceiverProtocol.hpp"
#include "OrvaneActions/utils/notification/Weak.hpp"
#include "platform/ForkSafeMutex.hpp"
#include "platform/NotificationCenter.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

// The one delegate of the notification centre for the whole process. It takes
// the centre's delegate slot, keeps the delegate that was there before, and
// fans each callback out to the kit's listeners and to the listed delegates:
//  - a tap (the response's default action) goes first to the receiver
//    delegate, with the notification's user info (none when it carries
//    none), then to each listed delegate that handles it;
//  - any other response (a dismissal, a named action) goes to each listed
//    delegate that handles it, and to nothing else;
//  - a foreground presentation goes to each listed delegate that handles it,
//    then, unless the user info holds true under the kit's source key
//    (NotificationManager::KEY_NOTIFICATION_MANAGER_SOURCE), to the display
//    delegate;
//  - an open-settings request goes to each listed delegate that handles it.
// Every completion handler runs exactly once: when listed delegates handle
// the callback, the first of them answers (its later calls and the others'
// calls are dropped); when none does, the dispatcher answers itself (a
// presentation with no options).
//
// Where it lives: on the centre NotificationDelegateHolder::shared() chooses.
// At each entry (instance(), register*, callbacks) it compares the platform's
// generation and the holder's choice with those it installed under; when
// either changed it installs again on the chosen centre, taking that centre's
// current delegate as an earlier delegate (unless it is the dispatcher
// itself), and keeps its listeners and its list. With the platform's centre
// chosen and none installed, it writes one warning per platform install and
// installs nowhere. It never uninstalls itself.
//
// Nothing here keeps a listener alive: every listener and delegate is held
// weakly; dead ones are skipped. The delegate list only grows.
//
// Threads: callbacks run on the centre's thread; register* may be called from
// any thread. The fields are guarded by one mutex that is never held while a
// listener, delegate, completion or centre is called.
class NotificationDelegateDispatcher final : public platform::NotificationCenterDelegate,
                                             public std::enable_shared_from_this<NotificationDelegateDispatcher> {
public:
    // The process's dispatcher, created and installed on first use (once,
    // thread-safe), installed again when the platform or the holder's choice
    // changed since.
    static std::shared_ptr<NotificationDelegateDispatcher> instance();

    // Replaces the listener told of foreground displays; null clears it.
    void registerDisplayDelegate(const std::shared_ptr<NotifyDisplayToNotificationManagerProtocol>& delegate);
    // Replaces the listener told of taps; null clears it.
    void registerReceiverDelegate(const std::shared_ptr<PlaceNotificationReceiverProtocol>& delegate);
    // Appends `delegate` to the list, weakly, unless it is listed already.
    // Null: nothing.
    void registerDelegate(const std::shared_ptr<platform::NotificationCenterDelegate>& delegate);
    // One entry per listed box, in list order: its delegate while alive,
    // null once it is gone.
    std::vector<std::shared_ptr<platform::NotificationCenterDelegate>> delegates();

    // The listeners while alive, null otherwise; the list as it stands.
    std::shared_ptr<NotifyDisplayToNotificationManagerProtocol> displayDelegate() const;
    std::shared_ptr<PlaceNotificationReceiverProtocol> receiverDelegate() const;
    std::vector<Weak> delegateWeakList() const;

    // platform::NotificationCenterDelegate: the dispatcher handles all three.
    bool handlesWillPresent() const override { return true; }
    void willPresent(const platform::Notification& notification,
                     std::function<void(platform::NotificationPresentationOptions)> completion) override;
    bool handlesDidReceive() const override { return true; }
    void didReceive(const platform::NotificationResponse& response, std::function<void()> completion) override;
    bool handlesOpenSettings() const override { return true; }
    void openSettings(const std::optional<platform::Notification>& notification) override;

    NotificationDelegateDispatcher(const NotificationDelegateDispatcher&) = delete;
    NotificationDelegateDispatcher& operator=(const NotificationDelegateDispatcher&) = delete;

private:
    // Where the dispatcher installed itself last.
    struct Installation {
        std::uint64_t generation = 0;
        bool useNotificationCenter = true;
        bool operator==(const Installation&) const = default;
    };

    NotificationDelegateDispatcher() = default;

    // The process's dispatcher, made while the library loads (madeAtLoad_),
    // before any thread could fork: a child never finds it half made.
    static const std::shared_ptr<NotificationDelegateDispatcher>& made();
    static const bool madeAtLoad_;

    // Installs again when the platform or the holder's choice changed since
    // the last installation. REQUIRES: mutex_ not held.
    void followPlatform();
    // Appends a box for `delegate` unless an equal one is listed.
    void addDelegate(const std::shared_ptr<platform::NotificationCenterDelegate>& delegate);

    // Fork-safe: nothing else is taken under it.
    mutable platform::ForkSafeMutex mutex_{platform::ForkRank::leaf};
    // Guarded by mutex_.
    std::weak_ptr<NotifyDisplayToNotificationManagerProtocol> displayDelegate_;
    std::weak_ptr<PlaceNotificationReceiverProtocol> receiverDelegate_;
    std::vector<Weak> delegateWeakList_;
    std::optional<Installation> installation_;
};

} // namespace orvane

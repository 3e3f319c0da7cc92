#pragma once

#include "OrvaneActions/model/PlaceJsonManager.hpp"
#include "OrvaneActions/model/PlaceNotificationReceiverProtocol.hpp"
#include "OrvaneActions/model/ReceiveNotificatonContentDelegate.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvane {

// Reads a tapped notification: the place notification the kit put into its
// user info as JSON text is decoded with the host's JSON manager, its deep
// link opened through the platform's application (when it is an absolute URI
// that the application can open), and every receiver told, in registration
// order. A tap that is not the kit's own is one debug line; an undecodable
// text one error line; a decoded content that is no place notification has
// its link opened and is not reported.
//
// Threads: taps arrive on the notification centre's thread; receivers may be
// registered from any thread (the list is guarded), and are called without
// the guard held.
class LocalNotificationParser : public PlaceNotificationReceiverProtocol {
public:
    // REQUIRES: `placeJsonManager` is not null.
    explicit LocalNotificationParser(std::shared_ptr<PlaceJsonManager> placeJsonManager);

    const std::shared_ptr<PlaceJsonManager>& getPlaceJsonManager() const { return placeJsonManager_; }
    std::vector<std::shared_ptr<ReceiveNotificatonContentDelegate>> getReceiveDelegates() const;

    // Appended (held strongly; no check for duplicates, no removal).
    void registerReceiveNotificatonContentDelegate(std::shared_ptr<ReceiveNotificatonContentDelegate> delegate);

    void didReceivePlaceNotification(const std::optional<nlohmann::json>& userInfo) override;

private:
    const std::shared_ptr<PlaceJsonManager> placeJsonManager_;
    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::vector<std::shared_ptr<ReceiveNotificatonContentDelegate>> receiveDelegates_;
};

} // namespace orvane

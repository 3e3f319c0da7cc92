#pragma once

#include "OrvaneActions/model/PlaceNotification.hpp"
#include "OrvaneCommon/ResetDelegate.hpp"

#include <any>
#include <memory>
#include <string>

namespace orvane {

// A rule that may stop a place notification. It answers whether a
// notification may be created, or the current one deleted, follows the
// notification life cycle and the application's foreground and background
// changes, and loads and saves its state through a holder of type Holder.
// Every operation is synchronous, runs on its caller's thread and reports no
// error; reset() returns the filter to its initial state.
template <typename Holder>
class NotificationFilter : public virtual ResetDelegate {
public:
    using HolderType = Holder;

    // The filter's name: its key in a chain's stock, the "name" of the
    // settings that activate it, the name written in refusal lines.
    virtual std::string getName() = 0;
    // True when a notification may be created now for `placeNotification`.
    virtual bool createNewNotification(const std::shared_ptr<PlaceNotification>& placeNotification) = 0;
    // True when the current notification may be deleted; `placeNotification`
    // may be null.
    virtual bool deleteCurrentNotification(const std::shared_ptr<PlaceNotification>& placeNotification) = 0;
    // Told after a creation attempt; `created` says whether it happened.
    virtual void onNotificationCreated(const std::shared_ptr<PlaceNotification>& placeNotification, bool created) = 0;
    // Told after a deletion attempt; `placeNotification` may be null.
    virtual void onNotificationDeleted(const std::shared_ptr<PlaceNotification>& placeNotification, bool deleted) = 0;
    virtual void onBackground() = 0;
    virtual void onForeground() = 0;
    // Replaces the filter's state by what `holder` stores.
    virtual void load(const std::shared_ptr<Holder>& holder) = 0;
    // Writes the filter's state into `holder`.
    virtual void save(const std::shared_ptr<Holder>& holder) = 0;
    // New settings: a filter is given a
    // std::shared_ptr<NotificationFilterParameters>, a chain a
    // std::vector<std::shared_ptr<NotificationFilterParameters>>; anything else
    // is ignored.
    virtual void updateParameters(const std::any& parameters) = 0;
};

} // namespace orvane

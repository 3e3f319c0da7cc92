#pragma once

#include "OrvaneActions/notification/filters/NotificationFilter.hpp"
#include "OrvaneCommon/DataHolderUserDefaults.hpp"

#include <any>
#include <memory>
#include <optional>
#include <string>

namespace orvane {

// The switch that stops every notification while the notification feature is
// turned off. Always active in the global chain; it persists nothing.
//
// While isDisabled is unset (a new filter, or settings without a Boolean
// "isDisabled") notifications are allowed: only an explicit true refuses.
class NotificationFilterDisabled final : public NotificationFilter<DataHolderUserDefaults> {
public:
    static constexpr const char* FILTER_NAME = "disableNotification";

    NotificationFilterDisabled() = default;

    const std::optional<bool>& getIsDisabled() const { return isDisabled_; }
    void setIsDisabled(std::optional<bool> isDisabled) { isDisabled_ = isDisabled; }

    std::string getName() override { return FILTER_NAME; }
    // Always true.
    bool deleteCurrentNotification(const std::shared_ptr<PlaceNotification>& placeNotification) override;
    // False while isDisabled is true, true otherwise.
    bool createNewNotification(const std::shared_ptr<PlaceNotification>& placeNotification) override;
    void onNotificationCreated(const std::shared_ptr<PlaceNotification>&, bool) override {}
    void onNotificationDeleted(const std::shared_ptr<PlaceNotification>&, bool) override {}
    void onBackground() override {}
    void onForeground() override {}
    void load(const std::shared_ptr<DataHolderUserDefaults>&) override {}
    void save(const std::shared_ptr<DataHolderUserDefaults>&) override {}
    // isDisabled becomes false: notifications allowed.
    void reset() override;
    // Given a NotificationFilterParameters entry, isDisabled becomes its
    // Boolean "isDisabled" value, or unset when the entry holds none. Anything
    // else changes nothing.
    void updateParameters(const std::any& parameters) override;
    bool shouldResetPlaceContentNotificationId() const { return false; }

private:
    std::optional<bool> isDisabled_;
};

} // namespace orvane

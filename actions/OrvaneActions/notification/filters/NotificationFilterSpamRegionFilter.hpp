#pragma once

#include "OrvaneActions/notification/filters/NotificationFilter.hpp"
#include "OrvaneCommon/DataHolderUserDefaults.hpp"

#include <any>
#include <memory>
#include <optional>
#include <string>

namespace orvane {

// No second notification in a row for the same group of places while the
// application stays in the background: it keeps the group of the last
// notification created and refuses another of that group. Coming to the
// foreground forgets the group. The group persists under "group" in the
// global holder (the host's standard store).
class NotificationFilterSpamRegionFilter final : public NotificationFilter<DataHolderUserDefaults> {
public:
    static constexpr const char* FILTER_NAME = "spamRegionFilter";
    static constexpr const char* PARAM_GROUP = "group";

    // No group.
    NotificationFilterSpamRegionFilter() = default;
    explicit NotificationFilterSpamRegionFilter(std::optional<std::string> group);

    const std::optional<std::string>& getGroup() const { return group_; }
    void setGroup(std::optional<std::string> group);

    std::string getName() override { return FILTER_NAME; }
    // Answers as doAction(); when true, the stored group is forgotten.
    bool deleteCurrentNotification(const std::shared_ptr<PlaceNotification>& placeNotification) override;
    // With a place notification: true unless both it and the filter have a
    // group and the two are equal. Without one: true exactly when the filter
    // has no group.
    bool doAction(const std::shared_ptr<PlaceNotification>& placeNotification);
    // doAction().
    bool createNewNotification(const std::shared_ptr<PlaceNotification>& placeNotification) override;
    // The group becomes the notification's, whatever `created` says.
    void onNotificationCreated(const std::shared_ptr<PlaceNotification>& placeNotification, bool created) override;
    void onNotificationDeleted(const std::shared_ptr<PlaceNotification>&, bool) override {}
    void onBackground() override {}
    // Forgets the group.
    void onForeground() override;
    // The group becomes the stored text, or none when nothing is stored.
    void load(const std::shared_ptr<DataHolderUserDefaults>& holder) override;
    // Writes the group while it is set. When the filter has forgotten a group
    // it held since it was last loaded or saved, removes the stored one, so a
    // restart does not bring it back; otherwise writes nothing.
    void save(const std::shared_ptr<DataHolderUserDefaults>& holder) override;
    // Forgets the group.
    void reset() override;
    // A text "group" of a NotificationFilterParameters entry becomes the group;
    // anything else changes nothing.
    void updateParameters(const std::any& parameters) override;
    bool shouldResetPlaceContentNotificationId() const { return false; }

private:
    std::optional<std::string> group_;
    // A held group was forgotten since the last load or save.
    bool groupCleared_ = false;
};

} // namespace orvane

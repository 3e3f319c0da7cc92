/*
 * Blocks a notification whose place group matches the last one created. onNotificationCreated
 * records the group of each creation. createNewNotification and deleteCurrentNotification compare
 * an incoming group with it through doAction. A permitted deletion, onForeground or reset forgets
 * the group. setGroup is the only place that marks a group as forgotten, so save can remove the
 * stored value rather than leave an old one in the holder.
 */
#include "OrvaneActions/notification/filters/NotificationFilterSpamRegionFilter.hpp"

#include "OrvaneActions/notification/filters/NotificationFilterParameters.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"

#include <utility>

namespace orvane {

namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/notification/filters/NotificationFilterSpamRegionFilter";

// Quotes the group, or gives "nil" when there is none, for the log lines.
std::string describe(const std::optional<std::string>& group) {
    return group ? "\"" + *group + "\"" : "nil";
}

} // namespace

NotificationFilterSpamRegionFilter::NotificationFilterSpamRegionFilter(std::optional<std::string> group)
    : group_(std::move(group)) {}

void NotificationFilterSpamRegionFilter::setGroup(std::optional<std::string> group) {
    // Marked only on the change from a group to none; replacing one group by another, or none by
    // none, leaves the mark as it was.
    if (group_ && !group) groupCleared_ = true;
    group_ = std::move(group);
}

bool NotificationFilterSpamRegionFilter::doAction(const std::shared_ptr<PlaceNotification>& placeNotification) {
    // Without a notification there is no group to compare, so only a filter holding no group
    // allows.
    if (!placeNotification) return !group_;
    const auto placeGroup = placeNotification->getGroup();
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"current group: ", describe(group_), " ", "- placeGroup: ", describe(placeGroup)};
        },
        kLogSource, "doAction(placeNotification:)", __LINE__);
    // A notification without a group always passes; e.g. a held "north" refuses "north" and allows
    // "south".
    return !group_ || !placeGroup || *group_ != *placeGroup;
}

bool NotificationFilterSpamRegionFilter::deleteCurrentNotification(
    const std::shared_ptr<PlaceNotification>& placeNotification) {
    const bool allowed = doAction(placeNotification);
    // After a permitted deletion the filter stops blocking any group.
    if (allowed) setGroup(std::nullopt);
    return allowed;
}

bool NotificationFilterSpamRegionFilter::createNewNotification(
    const std::shared_ptr<PlaceNotification>& placeNotification) {
    return doAction(placeNotification);
}

void NotificationFilterSpamRegionFilter::onNotificationCreated(
    const std::shared_ptr<PlaceNotification>& placeNotification, bool) {
    // A null notification leaves the filter with no group.
    setGroup(placeNotification ? placeNotification->getGroup() : std::nullopt);
}

void NotificationFilterSpamRegionFilter::onForeground() {
    setGroup(std::nullopt);
}

void NotificationFilterSpamRegionFilter::load(const std::shared_ptr<DataHolderUserDefaults>& holder) {
    group_ = holder->getString(PARAM_GROUP);
    // Filter and holder now agree, so no removal is pending.
    groupCleared_ = false;
}

void NotificationFilterSpamRegionFilter::save(const std::shared_ptr<DataHolderUserDefaults>& holder) {
    // With no group and nothing forgotten, the holder is left as it is.
    if (group_) {
        holder->putString(PARAM_GROUP, *group_);
    } else if (groupCleared_) {
        holder->remove(PARAM_GROUP);
    }
    groupCleared_ = false;
}

void NotificationFilterSpamRegionFilter::reset() {
    setGroup(std::nullopt);
}

void NotificationFilterSpamRegionFilter::updateParameters(const std::any& parameters) {
    const auto entry = NotificationFilterParameters::fromAny(parameters);
    if (!entry || !entry->getFilterParameters()) return;
    const auto& values = *entry->getFilterParameters();
    if (const auto found = values.find(PARAM_GROUP); found != values.end()) {
        if (const auto* group = found->second.asText()) {
            setGroup(*group);
        } else {
            GlobalLogger::shared().warning(
                [&] { return NotificationFilterParameters::wrongKind(FILTER_NAME, PARAM_GROUP, "a text"); }, kLogSource,
                "updateParameters(parameters:)", __LINE__);
        }
    }
}

} // namespace orvane

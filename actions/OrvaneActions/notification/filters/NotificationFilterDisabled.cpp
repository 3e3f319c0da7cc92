/*
 * Decides creations from isDisabled: they are refused only while it holds true, and deletions
 * always pass. Settings replace isDisabled with the entry's "isDisabled" value.
 */
#include "OrvaneActions/notification/filters/NotificationFilterDisabled.hpp"

#include "OrvaneActions/notification/filters/NotificationFilterParameters.hpp"

namespace orvane {

bool NotificationFilterDisabled::deleteCurrentNotification(const std::shared_ptr<PlaceNotification>&) {
    return true;
}

bool NotificationFilterDisabled::createNewNotification(const std::shared_ptr<PlaceNotification>&) {
    // An unset value counts as allowed, because an empty optional compares unequal to true.
    return isDisabled_ != true;
}

void NotificationFilterDisabled::reset() {
    isDisabled_ = false;
}

void NotificationFilterDisabled::updateParameters(const std::any& parameters) {
    const auto entry = NotificationFilterParameters::fromAny(parameters);
    if (!entry) return;
    std::optional<bool> value;
    if (const auto& map = entry->getFilterParameters()) {
        if (const auto found = map->find("isDisabled"); found != map->end()) value = found->second.asBool();
    }
    // An entry without "isDisabled" clears the previous value instead of keeping it.
    isDisabled_ = value;
}

} // namespace orvane

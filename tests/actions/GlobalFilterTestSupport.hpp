#pragma once

#include "FilterTestSupport.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterParameters.hpp"

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace actionstest {

inline std::shared_ptr<orvane::PlaceNotification> inGroup(std::optional<std::string> group) {
    return std::make_shared<TestPlaceNotification>("place", "n", nullptr, std::move(group));
}

// A filter settings entry, as a chain hands it to a stock filter.
inline std::any settingsEntry(const std::string& name, orvane::ValueMap values) {
    return std::any(std::make_shared<orvane::NotificationFilterParameters>(name, std::move(values)));
}

} // namespace actionstest

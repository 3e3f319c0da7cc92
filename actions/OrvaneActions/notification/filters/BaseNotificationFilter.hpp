#pragma once

#include "OrvaneActions/notification/filters/NotificationFilter.hpp"
#include "OrvaneCommon/DataHolderUserDefaults.hpp"

#include <any>
#include <memory>
#include <string>

namespace orvane {

// A filter that never stops a notification and keeps no state: a base for a
// host's own global filters, which override the operations they need. Its
// settings operation does nothing, and cannot be overridden.
class BaseNotificationFilter : public NotificationFilter<DataHolderUserDefaults> {
public:
    static constexpr const char* FILTER_NAME = "baseNotificationFilter";

    std::string getName() override { return FILTER_NAME; }
    bool createNewNotification(const std::shared_ptr<PlaceNotification>&) override { return true; }
    bool deleteCurrentNotification(const std::shared_ptr<PlaceNotification>&) override { return true; }
    void onNotificationCreated(const std::shared_ptr<PlaceNotification>&, bool) override {}
    void onNotificationDeleted(const std::shared_ptr<PlaceNotification>&, bool) override {}
    void onBackground() override {}
    void onForeground() override {}
    void load(const std::shared_ptr<DataHolderUserDefaults>&) override {}
    void save(const std::shared_ptr<DataHolderUserDefaults>&) override {}
    void updateParameters(const std::any&) final {}
    void reset() override {}
};

} // namespace orvane

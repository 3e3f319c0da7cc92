#pragma once

#include "OrvaneActions/notification/filters/NotificationFilter.hpp"
#include "OrvaneCommon/DataHolderUserDefaults.hpp"

#include <any>
#include <memory>
#include <string>

namespace orvane {

// Lets a notification through only while its campaign has an interval that
// covers the present: start <= now <= end in milliseconds since 1970, or an
// end of exactly 0 whatever the start. A notification without a campaign, or
// with no covering interval, is refused. Always active in the global chain;
// no state. Reads the installed platform's wall clock at each question.
class NotificationFilterRecurrence final : public NotificationFilter<DataHolderUserDefaults> {
public:
    static constexpr const char* FILTER_NAME = "recurenceNotificationFilter";

    NotificationFilterRecurrence() = default;

    std::string getName() override { return FILTER_NAME; }
    // Always true.
    bool deleteCurrentNotification(const std::shared_ptr<PlaceNotification>& placeNotification) override;
    // REQUIRES: a platform is installed.
    bool createNewNotification(const std::shared_ptr<PlaceNotification>& placeNotification) override;
    void onNotificationCreated(const std::shared_ptr<PlaceNotification>&, bool) override {}
    void onNotificationDeleted(const std::shared_ptr<PlaceNotification>&, bool) override {}
    void onBackground() override {}
    void onForeground() override {}
    void load(const std::shared_ptr<DataHolderUserDefaults>&) override {}
    void save(const std::shared_ptr<DataHolderUserDefaults>&) override {}
    void reset() override {}
    void updateParameters(const std::any&) override {}
    bool shouldResetPlaceContentNotificationId() const { return false; }
};

} // namespace orvane

#pragma once

#include "OrvaneActions/notification/filters/NotificationFilter.hpp"

#include <any>
#include <concepts>
#include <memory>
#include <string>
#include <utility>

namespace orvane {

// Lets filters of different classes but one holder type sit in one list. It
// holds its filter strongly and forwards every operation to it, arguments and
// answers unchanged. It is a filter itself, so a wrapper can be wrapped again
// (getBase() then gives the inner wrapper). It has no equality of its own.
// Copies share the filter.
template <typename Holder>
class AnyNotificationFilter final : public NotificationFilter<Holder> {
public:
    // REQUIRES: `filter` is not null.
    template <typename Filter>
        requires std::derived_from<Filter, NotificationFilter<Holder>>
    explicit AnyNotificationFilter(std::shared_ptr<Filter> filter) : base_(std::move(filter)) {}

    // The wrapped object.
    const std::shared_ptr<NotificationFilter<Holder>>& getBase() const { return base_; }
    // The wrapped filter's name.
    std::string description() const { return base_->getName(); }

    std::string getName() override { return base_->getName(); }
    bool createNewNotification(const std::shared_ptr<PlaceNotification>& placeNotification) override {
        return base_->createNewNotification(placeNotification);
    }
    bool deleteCurrentNotification(const std::shared_ptr<PlaceNotification>& placeNotification) override {
        return base_->deleteCurrentNotification(placeNotification);
    }
    void onNotificationCreated(const std::shared_ptr<PlaceNotification>& placeNotification, bool created) override {
        base_->onNotificationCreated(placeNotification, created);
    }
    void onNotificationDeleted(const std::shared_ptr<PlaceNotification>& placeNotification, bool deleted) override {
        base_->onNotificationDeleted(placeNotification, deleted);
    }
    void onBackground() override { base_->onBackground(); }
    void onForeground() override { base_->onForeground(); }
    void load(const std::shared_ptr<Holder>& holder) override { base_->load(holder); }
    void save(const std::shared_ptr<Holder>& holder) override { base_->save(holder); }
    void updateParameters(const std::any& parameters) override { base_->updateParameters(parameters); }
    void reset() override { base_->reset(); }

private:
    std::shared_ptr<NotificationFilter<Holder>> base_;
};

} // namespace orvane

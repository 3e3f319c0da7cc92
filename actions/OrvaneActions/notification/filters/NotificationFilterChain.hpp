#pragma once

#include "OrvaneActions/model/PlaceNotification.hpp"
#include "OrvaneActions/notification/filters/AnyNotificationFilter.hpp"
#include "OrvaneActions/notification/filters/NotificationFilter.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterDelegate.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterParameters.hpp"

#include <any>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

namespace detail {

// The chain's trace lines, written under its source path whatever its holder type.
struct NotificationFilterChainLog {
    static void creationRefused(const std::string& filterName,
                                const std::shared_ptr<PlaceNotification>& placeNotification);
    // `filterName` is asked only when the line is written.
    static void deletion(bool allowed, const std::function<std::string()>& filterName,
                         const std::shared_ptr<PlaceNotification>& placeNotification);
    static void registered(const std::string& filterName);
    static void added(const std::string& filterName);
    static void unknownFilter(const std::string& filterName);
};

} // namespace detail

// An ordered list of filters over one holder type, itself a filter named
// "strategyChain". It keeps three collections:
// - the default filters, always active, in registration order;
// - a stock of optional filters keyed by the name each gave when registered,
//   which settings activate by name;
// - the active list, the filters actually asked: after a settings update the
//   default filters, then the stock filters the settings name, in settings
//   order (a name listed twice is active twice).
// A creation or deletion is allowed when every active filter allows it; the
// first refusal stops the walk, is traced at debug level and told to the
// delegate (held weakly). Life-cycle events and save() reach the active
// filters, load() the stock and default filters, reset() all three
// collections. No operation fails. Not thread-safe: it runs on its caller's
// thread, like its owner.
template <typename Holder>
class NotificationFilterChain final : public NotificationFilter<Holder> {
public:
    using Filter = AnyNotificationFilter<Holder>;
    static constexpr const char* FILTER_NAME = "strategyChain";

    const std::vector<Filter>& getDefaultList() const { return defaultList_; }
    void setDefaultList(std::vector<Filter> list) { defaultList_ = std::move(list); }
    const std::vector<Filter>& getActiveList() const { return activeList_; }
    void setActiveList(std::vector<Filter> list) { activeList_ = std::move(list); }
    const std::map<std::string, Filter>& getFiltersStock() const { return filtersStock_; }
    void setFiltersStock(std::map<std::string, Filter> stock) { filtersStock_ = std::move(stock); }
    std::shared_ptr<NotificationFilterDelegate> getNotificationFilterDelegate() const {
        return notificationFilterDelegate_.lock();
    }
    void setNotificationFilterDelegate(const std::shared_ptr<NotificationFilterDelegate>& delegate) {
        notificationFilterDelegate_ = delegate;
    }

    // Appends `filter` to the default list and to the active list.
    void registerDefaultFilter(const Filter& filter) {
        defaultList_.push_back(filter);
        activeList_.push_back(filter);
    }

    // Stores `filter` in the stock under the name it gives now, replacing a
    // filter stored under that name.
    void registerNotificationFilter(const Filter& filter) {
        const std::string name = filter.description();
        detail::NotificationFilterChainLog::registered(name);
        filtersStock_.insert_or_assign(name, filter);
    }
    template <typename F>
        requires std::derived_from<F, NotificationFilter<Holder>>
    void registerNotificationFilter(std::shared_ptr<F> filter) {
        registerNotificationFilter(Filter(std::move(filter)));
    }

    // Appends `filter` to the default list only: it becomes active at the
    // next settings update.
    void addNotificationFilter(const Filter& filter) {
        detail::NotificationFilterChainLog::added(filter.description());
        defaultList_.push_back(filter);
    }
    template <typename F>
        requires std::derived_from<F, NotificationFilter<Holder>>
    void addNotificationFilter(std::shared_ptr<F> filter) { defaultList_.push_back(Filter(std::move(filter))); }

    std::string getName() override { return FILTER_NAME; }

    bool createNewNotification(const std::shared_ptr<PlaceNotification>& placeNotification) override {
        for (auto& filter : activeList_) {
            if (filter.createNewNotification(placeNotification)) continue;
            const std::string name = filter.getName();
            detail::NotificationFilterChainLog::creationRefused(name, placeNotification);
            if (auto delegate = notificationFilterDelegate_.lock())
                delegate->notificationRefused(name, placeNotification);
            return false;
        }
        return true;
    }

    bool deleteCurrentNotification(const std::shared_ptr<PlaceNotification>& placeNotification) override {
        for (auto& filter : activeList_) {
            const bool allowed = filter.deleteCurrentNotification(placeNotification);
            detail::NotificationFilterChainLog::deletion(
                allowed, [&filter] { return filter.getName(); }, placeNotification);
            if (allowed) continue;
            if (auto delegate = notificationFilterDelegate_.lock()) {
                delegate->notificationDeletionRefused(filter.getName(), placeNotification);
            }
            return false;
        }
        return true;
    }

    void onNotificationCreated(const std::shared_ptr<PlaceNotification>& placeNotification, bool created) override {
        for (auto& filter : activeList_) filter.onNotificationCreated(placeNotification, created);
    }
    void onNotificationDeleted(const std::shared_ptr<PlaceNotification>& placeNotification, bool deleted) override {
        for (auto& filter : activeList_) filter.onNotificationDeleted(placeNotification, deleted);
    }
    void onBackground() override {
        for (auto& filter : activeList_) filter.onBackground();
    }
    void onForeground() override {
        for (auto& filter : activeList_) filter.onForeground();
    }

    // Every stock filter, then every default filter, active or not.
    void load(const std::shared_ptr<Holder>& holder) override {
        for (auto& [name, filter] : filtersStock_) filter.load(holder);
        for (auto& filter : defaultList_) filter.load(holder);
    }
    // The active filters only.
    void save(const std::shared_ptr<Holder>& holder) override {
        for (auto& filter : activeList_) filter.save(holder);
    }
    // The stock, default and active filters, in that order: a filter in two
    // collections is reset twice. The collections stay as they are.
    void reset() override {
        for (auto& [name, filter] : filtersStock_) filter.reset();
        for (auto& filter : defaultList_) filter.reset();
        for (auto& filter : activeList_) filter.reset();
    }

    // `parameters` is a std::vector<std::shared_ptr<NotificationFilterParameters>>;
    // anything else is ignored without a trace. The active list becomes the
    // default filters, then each stock filter an entry names, in entry order,
    // after it was given the whole entry. An unknown name is a warning and
    // skipped; an entry without a name (or null) is skipped.
    void updateParameters(const std::any& parameters) override {
        const auto* list = std::any_cast<std::vector<std::shared_ptr<NotificationFilterParameters>>>(&parameters);
        if (!list) return;
        activeList_ = defaultList_;
        for (const auto& entry : *list) {
            if (!entry || !entry->getFilterName()) continue;
            const auto found = filtersStock_.find(*entry->getFilterName());
            if (found == filtersStock_.end()) {
                detail::NotificationFilterChainLog::unknownFilter(*entry->getFilterName());
                continue;
            }
            tryToAddToActiveList(entry, found->second);
        }
    }

    // Gives `notificationFilter` the whole entry, then appends a new wrapper
    // of it to the active list.
    void tryToAddToActiveList(const std::shared_ptr<NotificationFilterParameters>& notificationFilterParameters,
                              Filter notificationFilter) {
        notificationFilter.updateParameters(std::any(notificationFilterParameters));
        activeList_.push_back(Filter(std::make_shared<Filter>(std::move(notificationFilter))));
    }

private:
    std::vector<Filter> defaultList_;
    std::vector<Filter> activeList_;
    std::map<std::string, Filter> filtersStock_;
    std::weak_ptr<NotificationFilterDelegate> notificationFilterDelegate_;
};

} // namespace orvane

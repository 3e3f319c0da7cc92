#pragma once

#include "OrvaneActions/model/Campaign.hpp"
#include "OrvaneActions/model/Interval.hpp"
#include "OrvaneActions/model/PlaceNotification.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterParameters.hpp"

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace actionstest {

class TestInterval final : public orvane::Interval {
public:
    TestInterval(double start, double end) : start_(start), end_(end) {}
    double getStart() const override { return start_; }
    double getEnd() const override { return end_; }

private:
    double start_;
    double end_;
};

// A campaign with the intervals a test gives.
class IntervalCampaign final : public orvane::Campaign {
public:
    explicit IntervalCampaign(std::vector<std::shared_ptr<orvane::Interval>> intervals)
        : intervals_(std::move(intervals)) {}
    std::string getId() const override { return "campaign"; }
    double getStartDate() const override { return 0; }
    double getEndDate() const override { return 0; }
    orvane::ValueMap getFilters() const override { return {}; }
    std::vector<std::shared_ptr<orvane::Interval>> getIntervals() const override { return intervals_; }

private:
    std::vector<std::shared_ptr<orvane::Interval>> intervals_;
};

// A place notification with an optional group and an optional campaign.
class GroupedPlaceNotification final : public orvane::PlaceNotification {
public:
    GroupedPlaceNotification(std::string uniqId, std::optional<std::string> group,
                             std::shared_ptr<orvane::Campaign> campaign = nullptr)
        : uniqId_(std::move(uniqId)), group_(std::move(group)), campaign_(std::move(campaign)) {}

    std::string getPlaceId() const override { return "place"; }
    std::string getUniqId() const override { return uniqId_; }
    std::shared_ptr<orvane::PlaceContent> duplicate() const override {
        return std::make_shared<GroupedPlaceNotification>(*this);
    }
    std::string getTitle() const override { return "title"; }
    std::string getDescription() const override { return "body"; }
    std::string getTextToSpeech() const override { return ""; }
    std::string getImage() const override { return ""; }
    std::string getThumbnail() const override { return ""; }
    std::string getDeepLink() const override { return ""; }
    std::string getTag() const override { return ""; }
    std::optional<std::string> getGroup() const override { return group_; }
    std::string getGroupId() const override { return ""; }
    bool hasContent() const override { return true; }
    bool hasTag() const override { return false; }
    bool isInApp() const override { return false; }
    bool hasImage() const override { return false; }
    bool hasThumbnail() const override { return false; }
    int getPlaceProximity() const override { return 0; }
    double getLatitude() const override { return 0; }
    double getLongitude() const override { return 0; }
    bool getNotificationIsPersistent() const override { return false; }
    bool getNotificationIsOnExit() const override { return false; }
    int getRadius() const override { return 0; }
    int getDwellTime() const override { return 0; }
    std::optional<double> getDeliveredDate() const override { return std::nullopt; }
    void setDeliveredDate(std::optional<double>) override {}
    int getDelay() const override { return 0; }
    std::shared_ptr<orvane::Campaign> getCampaign() const override { return campaign_; }

private:
    std::string uniqId_;
    std::optional<std::string> group_;
    std::shared_ptr<orvane::Campaign> campaign_;
};

inline std::shared_ptr<orvane::PlaceNotification> inGroup(std::optional<std::string> group) {
    return std::make_shared<GroupedPlaceNotification>("n", std::move(group));
}

// A filter settings entry, as a chain hands it to a stock filter.
inline std::any settingsEntry(const std::string& name, orvane::ValueMap values) {
    return std::any(std::make_shared<orvane::NotificationFilterParameters>(name, std::move(values)));
}

} // namespace actionstest

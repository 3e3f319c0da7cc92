/*
 * Test doubles that fill the orvane model interfaces with fixed values. permissiveCampaignFilters
 * supplies the filters that a BenchCampaign is built with, and that campaign carries one
 * BenchInterval. BenchPlaceContent implements the shared content getters over a chosen interface.
 * BenchNotification builds on it for PlaceNotification and adds the campaign and the copy. Only
 * ids, the campaign's end date, its filters, dwell time and delivered date change from one object
 * to the next.
 */
#pragma once

// The content doubles the notification and in-app benches share: intervals,
// campaigns, and place contents with fixed texts and no flags.

#include "OrvaneActions/model/Campaign.hpp"
#include "OrvaneActions/model/Interval.hpp"
#include "OrvaneActions/model/PlaceNotification.hpp"
#include "OrvaneActions/model/PlaceInformation.hpp"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

// Returns exactly the start and end it was built with, with no check that start precedes end.
class BenchInterval final : public orvane::Interval {
public:
    BenchInterval(double start, double end) : start_(start), end_(end) {}
    double getStart() const override { return start_; }
    double getEnd() const override { return end_; }

private:
    double start_;
    double end_;
};

// Campaign filters that are asked and never refuse: no cool-down, no
// reachable cap.
inline orvane::ValueMap permissiveCampaignFilters() {
    // The cool-down is 0, and the cap is the largest int64 value, so no count can reach it.
    return orvane::ValueMap{
        {"minTimeBetweenTwoNotifications", orvane::JsonValue::integer(0)},
        {"maxNumberNotifications", orvane::JsonValue::integer(std::numeric_limits<std::int64_t>::max())}};
}

// A campaign with one interval that covers every time (end 0).
class BenchCampaign final : public orvane::Campaign {
public:
    // The start date is always 0, while the end date and filters come from the caller. The single
    // interval (0, 0) is built here, and every getIntervals call returns a copy of that
    // one-element list.
    BenchCampaign(std::string id, double endDate, orvane::ValueMap filters)
        : id_(std::move(id)),
          endDate_(endDate),
          filters_(std::move(filters)),
          intervals_{std::make_shared<BenchInterval>(0.0, 0.0)} {}
    std::string getId() const override { return id_; }
    double getStartDate() const override { return 0; }
    double getEndDate() const override { return endDate_; }
    orvane::ValueMap getFilters() const override { return filters_; }
    std::vector<std::shared_ptr<orvane::Interval>> getIntervals() const override { return intervals_; }

private:
    std::string id_;
    double endDate_;
    orvane::ValueMap filters_;
    std::vector<std::shared_ptr<orvane::Interval>> intervals_;
};

// A place content with fixed texts and no flags over `Interface` (a
// PlaceInformation refinement): ids, the delivered date and what a bench
// needs differently are its own.
template <typename Interface>
class BenchPlaceContent : public Interface {
public:
    // The ids are the only constructor arguments; every text getter below returns a constant, and
    // every flag returns false except hasContent.
    BenchPlaceContent(std::string placeId, std::string uniqId)
        : placeId_(std::move(placeId)), uniqId_(std::move(uniqId)) {}
    std::string getPlaceId() const override { return placeId_; }
    std::string getUniqId() const override { return uniqId_; }
    std::string getTitle() const override { return "title"; }
    std::string getDescription() const override { return "body"; }
    std::string getTextToSpeech() const override { return ""; }
    std::string getImage() const override { return ""; }
    std::string getThumbnail() const override { return ""; }
    std::string getDeepLink() const override { return ""; }
    std::string getTag() const override { return ""; }
    std::optional<std::string> getGroup() const override { return std::nullopt; }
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
    // Returns 0 until setDwellTime is called.
    int getDwellTime() const override { return dwellTime_; }
    // This setter is not an override, so a bench reaches it only through the concrete type.
    void setDwellTime(int milliseconds) { dwellTime_ = milliseconds; }
    // Empty until setDeliveredDate stores a date; storing std::nullopt clears it again.
    std::optional<double> getDeliveredDate() const override { return deliveredDate_; }
    void setDeliveredDate(std::optional<double> date) override { deliveredDate_ = date; }

private:
    std::string placeId_;
    std::string uniqId_;
    int dwellTime_ = 0;
    std::optional<double> deliveredDate_;
};

// The concrete notification double, whose campaign is the one given at construction.
class BenchNotification final : public BenchPlaceContent<orvane::PlaceNotification> {
public:
    BenchNotification(std::string placeId, std::string uniqId, std::shared_ptr<orvane::Campaign> campaign)
        : BenchPlaceContent(std::move(placeId), std::move(uniqId)), campaign_(std::move(campaign)) {}
    // Copy-constructs from *this, so the duplicate shares the same campaign object and carries the
    // dwell time and delivered date as they stand at the call.
    std::shared_ptr<orvane::PlaceContent> duplicate() const override {
        return std::make_shared<BenchNotification>(*this);
    }
    // No delay for any notification.
    int getDelay() const override { return 0; }
    std::shared_ptr<orvane::Campaign> getCampaign() const override { return campaign_; }

private:
    std::shared_ptr<orvane::Campaign> campaign_;
};

} // namespace benchsupport

#pragma once

#include "OrvaneActions/model/PlaceNotification.hpp"
#include "host/Catalogue.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace host {

// The host application's content model: what its back end attaches to a
// place (a campaign message with a title, a text and a link), and the local
// notification it makes: dwell time, exit and persistent flags, group and
// campaign, the link as deep link.
//
// Everything is fixed at construction but the delivered date, which the kit
// sets when it schedules the notification (guarded: any thread).
class HostPlaceContent final : public orvane::PlaceNotification {
public:
    // `epochSeconds`: the world's time at scenario second 0, in seconds since
    // 1970, to put the campaign on the world's calendar.
    HostPlaceContent(CatalogueContent content, std::string placeId, double epochSeconds);

    std::string getPlaceId() const override { return placeId_; }
    std::string getUniqId() const override { return content_.id; }
    // A copy with the same values, delivered date included.
    std::shared_ptr<orvane::PlaceContent> duplicate() const override;
    // The id and the quoted title.
    std::string description() const override;
    // The same, without a copy.
    const std::string& describedAs() const { return description_; }

    const std::string& title() const { return content_.title; }
    const std::optional<std::string>& message() const { return content_.message; }
    const std::optional<std::string>& url() const { return content_.url; }

    // PlaceInformation.
    std::string getTitle() const override { return content_.title; }
    std::string getDescription() const override { return content_.message.value_or(""); }
    std::string getTextToSpeech() const override { return content_.message.value_or(""); }
    std::string getImage() const override { return ""; }
    std::string getThumbnail() const override { return ""; }
    std::string getDeepLink() const override { return content_.url.value_or(""); }
    std::string getTag() const override { return ""; }
    std::optional<std::string> getGroup() const override { return content_.group; }
    std::string getGroupId() const override { return content_.group.value_or(""); }
    bool hasContent() const override { return true; }
    bool hasTag() const override { return false; }
    bool isInApp() const override { return false; }
    bool hasImage() const override { return false; }
    bool hasThumbnail() const override { return false; }
    int getPlaceProximity() const override { return 0; }
    double getLatitude() const override { return 0; }
    double getLongitude() const override { return 0; }
    bool getNotificationIsPersistent() const override { return content_.persistent; }
    bool getNotificationIsOnExit() const override { return content_.exit; }
    int getRadius() const override { return 0; }
    int getDwellTime() const override { return content_.dwellTime; }
    std::optional<double> getDeliveredDate() const override;
    void setDeliveredDate(std::optional<double> date) override;

    // PlaceNotification.
    int getDelay() const override { return content_.dwellTime; }
    std::shared_ptr<orvane::Campaign> getCampaign() const override { return campaign_; }

private:
    const CatalogueContent content_;
    const std::string placeId_;
    const double epochSeconds_;
    const std::shared_ptr<orvane::Campaign> campaign_; // null: none
    // Written once: the account shows it at every hand-out.
    const std::string description_;
    mutable std::mutex mutex_;
    std::optional<double> deliveredDate_; // guarded by mutex_
};

} // namespace host

#pragma once

#include "OrvaneActions/model/PlaceInAppAction.hpp"
#include "OrvaneActions/model/PlaceNotification.hpp"
#include "host/Catalogue.hpp"
#include "host/PlaceProximities.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace host {

// The host application's content model: what its back end attaches to a
// place (a campaign message with a title, a text, a link and an image
// address), and the local notification it makes: dwell time, exit and
// persistent flags, group and campaign, the link as deep link, the image. A
// content flagged in-app is also an in-app action: its conditions keys and
// wanted proximity come from the catalogue, and its place's proximity is the
// latest a ranging pass saw.
//
// The back end's answers build new objects for the same content, so the kit
// is told that two objects of one content id are the same in-app action.
//
// Everything is fixed at construction but the delivered date, which the kit
// sets when it schedules the notification (guarded: any thread).
class HostPlaceContent final : public orvane::PlaceNotification, public orvane::PlaceInAppAction {
public:
    // `epochSeconds`: the world's time at scenario second 0, in seconds since
    // 1970, to put the campaign on the world's calendar. `proximities`: where
    // the place's proximity is read (null: always unknown).
    HostPlaceContent(CatalogueContent content, std::string placeId, double epochSeconds,
                     std::shared_ptr<const PlaceProximities> proximities = nullptr);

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
    std::string getImage() const override { return content_.image.value_or(""); }
    std::string getThumbnail() const override { return ""; }
    std::string getDeepLink() const override { return content_.url.value_or(""); }
    std::string getTag() const override { return ""; }
    std::optional<std::string> getGroup() const override { return content_.group; }
    std::string getGroupId() const override { return content_.group.value_or(""); }
    bool hasContent() const override { return true; }
    bool hasTag() const override { return false; }
    bool isInApp() const override { return content_.inApp; }
    bool hasImage() const override { return content_.image.has_value() && !content_.image->empty(); }
    bool hasThumbnail() const override { return false; }
    int getPlaceProximity() const override { return proximities_ ? proximities_->proximityOf(placeId_) : 0; }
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

    // PlaceInAppAction.
    std::string getDefaultConditions() const override { return content_.conditions; }
    std::string getCustomConditions() const override { return content_.customConditions.value_or(""); }
    bool hasCustomConditions() const override { return content_.customConditions.has_value(); }
    std::string getAction() const override { return content_.url.value_or(""); }
    std::int64_t getActionProximity() const override { return content_.actionProximity; }
    bool isSameInAppAction(const orvane::PlaceInAppAction& other) const override {
        return getUniqId() == other.getUniqId();
    }
    std::size_t inAppActionHash() const override { return std::hash<std::string>{}(content_.id); }

private:
    const CatalogueContent content_;
    const std::string placeId_;
    const double epochSeconds_;
    const std::shared_ptr<const PlaceProximities> proximities_;
    const std::shared_ptr<orvane::Campaign> campaign_; // null: none
    // Written once: the account shows it at every hand-out.
    const std::string description_;
    mutable std::mutex mutex_;
    std::optional<double> deliveredDate_; // guarded by mutex_
};

} // namespace host

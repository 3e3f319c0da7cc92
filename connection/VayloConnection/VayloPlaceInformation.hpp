#pragma once

#include "OrvaneActions/model/PlaceInformation.hpp"
#include "VayloConnection/ContentDetails.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vaylo {

// A place content of the back end's content model: the texts, link, image
// and notification settings of a content, and where it comes from
// (getContentDetails()). The analytics records tell the model's contents
// apart by class: VayloPlaceNotification, VayloPlaceInAppAction and
// VayloPushNotification derive from this one.
//
// Everything is fixed at construction but the delivered date, which the kit
// sets when it schedules a notification (guarded: any thread). Every getter
// answers at once and never fails.
class VayloPlaceInformation : public virtual orvane::PlaceInformation {
public:
    // What a content shows and how it is notified.
    struct Values {
        std::string placeId;
        std::string uniqId;
        std::string title;
        std::string description;
        std::string textToSpeech;
        std::string image;
        std::string thumbnail;
        std::string deepLink;
        std::string tag;
        std::optional<std::string> group;
        bool hasContent = true;
        // 0 unknown, 1 immediate, 2 near, 3 far.
        int placeProximity = 0;
        double latitude = 0;
        double longitude = 0;
        bool notificationIsPersistent = false;
        bool notificationIsOnExit = false;
        int radius = 0;
        // Milliseconds in proximity before the notification.
        int dwellTime = 0;
    };

    // `contentDetails`: null when the content has none.
    VayloPlaceInformation(Values values, std::shared_ptr<const ContentDetails> contentDetails);
    // A copy with the same values, details and delivered date.
    VayloPlaceInformation(const VayloPlaceInformation& other);
    VayloPlaceInformation& operator=(const VayloPlaceInformation&) = delete;

    // Where the content comes from; null when it has no details.
    const std::shared_ptr<const ContentDetails>& getContentDetails() const { return contentDetails_; }
    const Values& values() const { return values_; }

    // PlaceContent.
    std::string getPlaceId() const override { return values_.placeId; }
    std::string getUniqId() const override { return values_.uniqId; }
    std::shared_ptr<orvane::PlaceContent> duplicate() const override;
    // The unique id and the quoted title.
    std::string description() const override;

    // PlaceInformation.
    std::string getTitle() const override { return values_.title; }
    std::string getDescription() const override { return values_.description; }
    std::string getTextToSpeech() const override { return values_.textToSpeech; }
    std::string getImage() const override { return values_.image; }
    std::string getThumbnail() const override { return values_.thumbnail; }
    std::string getDeepLink() const override { return values_.deepLink; }
    std::string getTag() const override { return values_.tag; }
    std::optional<std::string> getGroup() const override { return values_.group; }
    std::string getGroupId() const override { return values_.group.value_or(""); }
    bool hasContent() const override { return values_.hasContent; }
    bool hasTag() const override { return !values_.tag.empty(); }
    // Only VayloPlaceInAppAction answers true.
    bool isInApp() const override { return false; }
    bool hasImage() const override { return !values_.image.empty(); }
    bool hasThumbnail() const override { return !values_.thumbnail.empty(); }
    int getPlaceProximity() const override { return values_.placeProximity; }
    double getLatitude() const override { return values_.latitude; }
    double getLongitude() const override { return values_.longitude; }
    bool getNotificationIsPersistent() const override { return values_.notificationIsPersistent; }
    bool getNotificationIsOnExit() const override { return values_.notificationIsOnExit; }
    int getRadius() const override { return values_.radius; }
    int getDwellTime() const override { return values_.dwellTime; }
    std::optional<double> getDeliveredDate() const override;
    void setDeliveredDate(std::optional<double> date) override;

private:
    const Values values_;
    const std::shared_ptr<const ContentDetails> contentDetails_;
    mutable std::mutex mutex_;
    std::optional<double> deliveredDate_; // guarded by mutex_
};

} // namespace vaylo

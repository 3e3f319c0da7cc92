#pragma once

#include "OrvaneCommon/PlaceContent.hpp"

#include <optional>
#include <string>

namespace orvane {

// What the notification, in-app action and analytics sides read of a place
// content (implemented by the host's content model, beside PlaceContent).
class PlaceInformation : public virtual PlaceContent {
public:
    // Notification title and body.
    virtual std::string getTitle() const = 0;
    virtual std::string getDescription() const = 0;
    // Text read aloud.
    virtual std::string getTextToSpeech() const = 0;
    // Address of the content's image.
    virtual std::string getImage() const = 0;
    virtual std::string getThumbnail() const = 0;
    // Address opened when the notification is tapped.
    virtual std::string getDeepLink() const = 0;
    virtual std::string getTag() const = 0;
    // The content's group, compared by the region filter; none when it has none.
    virtual std::optional<std::string> getGroup() const = 0;
    virtual std::string getGroupId() const = 0;
    // Whether the content has something to show.
    virtual bool hasContent() const = 0;
    virtual bool hasTag() const = 0;
    // Whether the content is an in-app action.
    virtual bool isInApp() const = 0;
    // Whether an image is to be downloaded for the notification.
    virtual bool hasImage() const = 0;
    virtual bool hasThumbnail() const = 0;
    // Proximity code compared by the in-app conditions.
    virtual int getPlaceProximity() const = 0;
    virtual double getLatitude() const = 0;
    virtual double getLongitude() const = 0;
    // A persistent notification.
    virtual bool getNotificationIsPersistent() const = 0;
    // The notification is made when the place is left, not entered.
    virtual bool getNotificationIsOnExit() const = 0;
    virtual int getRadius() const = 0;
    // Time in proximity before the notification, in milliseconds.
    virtual int getDwellTime() const = 0;
    // When the notification is due, in seconds since 1970; none until scheduled.
    virtual std::optional<double> getDeliveredDate() const = 0;
    virtual void setDeliveredDate(std::optional<double> date) = 0;
};

} // namespace orvane

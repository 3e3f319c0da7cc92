/*
 * Builds place entry and exit events and turns them into ordered JSON. The constructors fix when,
 * which place and which way; the feed methods then set or clear the optional fields and return the
 * same event, so calls can be chained before encode(). encode() writes only the optional fields
 * that are present.
 */
#include "OrvaneDetection/LiveEvent.hpp"

#include <nlohmann/json.hpp>

#include "OrvaneCommon/TimeProviderAbsolute.hpp"

namespace orvane {

LiveEvent::LiveEvent(double timestamp, std::string hash, LiveEventType eventType)
    : timestamp_(timestamp), hash_(std::move(hash)), eventType_(eventType) {}

// The clock is read here, so the timestamp is when the event is made, not when it is encoded.
LiveEvent::LiveEvent(const PlaceLocation& placeLocation, LiveEventType eventType)
    : LiveEvent(TimeProviderAbsolute().getTime(), placeLocation.getId(), eventType) {}

LiveEvent& LiveEvent::feedFromLastLocation(const std::optional<platform::Location>& location) {
    if (location) {
        accuracy_ = location->horizontalAccuracy;
        lat_ = location->coordinate.latitude;
        lng_ = location->coordinate.longitude;
    } else {
        accuracy_.reset();
        lat_.reset();
        lng_.reset();
    }
    return *this;
}

LiveEvent& LiveEvent::feedFromForeGround(std::optional<bool> isForeground) {
    // An unknown foreground state counts as background.
    appState_ = isForeground.value_or(false) ? "fg" : "bg";
    return *this;
}

LiveEvent& LiveEvent::feedFromContext(std::shared_ptr<MotionContext> context) {
    context_ = std::move(context);
    return *this;
}

nlohmann::ordered_json LiveEvent::encode() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (lat_) json["lat"] = *lat_;
    if (lng_) json["lng"] = *lng_;
    json["zone"] = hash_;
    json["type"] = rawValue(eventType_);
    // Seconds become milliseconds as a double, fraction kept: 1.5 gives 1500.0.
    json["ts"] = timestamp_ * 1000.0;
    if (accuracy_) json["accuracy"] = *accuracy_;
    if (appState_) json["app_state"] = *appState_;
    // The context is encoded again on every call, so the JSON shows its state at encoding time.
    if (context_) json["motion_context"] = context_->encode();
    return json;
}

} // namespace orvane

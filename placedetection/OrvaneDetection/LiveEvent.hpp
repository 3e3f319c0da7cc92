#pragma once

#include "OrvaneCommon/PlaceLocation.hpp"
#include "OrvaneDetection/LiveEventType.hpp"
#include "platform/Location.hpp"
#include "OrvaneProvider/context/model/motion/MotionContext.hpp"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>

namespace orvane {

// The device entering or leaving a place location: when, which place (its
// id, the "hash") and which way. The host may enrich it with the device's
// location, the application state and the motion context, then encode it.
//
// Not thread-safe: an event is enriched by one thread at a time (the
// generator hands each event to its listeners on the merging thread).
class LiveEvent {
public:
    // `timestamp` in seconds since 1970; the optional fields start absent.
    LiveEvent(double timestamp, std::string hash, LiveEventType eventType);
    // Timestamp = now (the platform's wall clock), hash = the place's id.
    LiveEvent(const PlaceLocation& placeLocation, LiveEventType eventType);

    // A location sets accuracy (its horizontal accuracy), lat and lng (its
    // coordinate); none makes all three absent. Answers this event.
    LiveEvent& feedFromLastLocation(const std::optional<platform::Location>& location);
    // true sets app_state to "fg"; false or none to "bg". Answers this event.
    LiveEvent& feedFromForeGround(std::optional<bool> isForeground);
    // Stores the context (null clears it). Answers this event.
    LiveEvent& feedFromContext(std::shared_ptr<MotionContext> context);

    // {"lat", "lng", "zone", "type", "ts", "accuracy", "app_state",
    // "motion_context"} in that order, absent fields left out; "ts" is the
    // timestamp in milliseconds with its fraction kept. Never fails.
    nlohmann::ordered_json encode() const;

    LiveEventType getType() const { return eventType_; }
    const std::string& getHash() const { return hash_; }
    // Seconds since 1970.
    double getTimestamp() const { return timestamp_; }

    const std::shared_ptr<MotionContext>& getContext() const { return context_; }
    void setContext(std::shared_ptr<MotionContext> value) { context_ = std::move(value); }
    const std::optional<double>& getAccuracy() const { return accuracy_; }
    void setAccuracy(std::optional<double> value) { accuracy_ = value; }
    const std::optional<double>& getLng() const { return lng_; }
    void setLng(std::optional<double> value) { lng_ = value; }
    const std::optional<double>& getLat() const { return lat_; }
    void setLat(std::optional<double> value) { lat_ = value; }
    const std::optional<std::string>& getAppState() const { return appState_; }
    void setAppState(std::optional<std::string> value) { appState_ = std::move(value); }

private:
    const double timestamp_;
    const std::string hash_;
    const LiveEventType eventType_;
    std::shared_ptr<MotionContext> context_;
    std::optional<double> accuracy_;
    std::optional<double> lng_;
    std::optional<double> lat_;
    std::optional<std::string> appState_;
};

using LiveEventPtr = std::shared_ptr<LiveEvent>;

} // namespace orvane

#pragma once

#include "OrvaneCommon/JsonEncodable.hpp"
#include "platform/Location.hpp"

#include <optional>

namespace orvane {

// A position of the device and what was known with it, as the records write
// it. Immutable.
//
// Our JSON form: {"lat", "lng"} in degrees, "timestamp" in milliseconds since
// 1970 (an integer, the seconds truncated), then, each only when known,
// "accuracy" (horizontal, metres), "altitude" (metres), "speed" (metres per
// second) and "course" (degrees). encode fails on a non-finite number and on a
// timestamp that has no milliseconds value (NumberUtils::secondsToMilliseconds).
class LocationWithContext final : public JsonEncodable {
public:
    // A bare position at `timestamp` (seconds since 1970); nothing else known.
    LocationWithContext(double lat, double lng, double timestamp);
    // A fix of the platform: accuracy, altitude, speed and course where the
    // fix has them (a negative accuracy, speed or course means unknown).
    explicit LocationWithContext(const platform::Location& location);

    double lat() const { return lat_; }
    double lng() const { return lng_; }
    double timestamp() const { return timestamp_; }
    const std::optional<double>& accuracy() const { return accuracy_; }
    const std::optional<double>& altitude() const { return altitude_; }
    const std::optional<double>& speed() const { return speed_; }
    const std::optional<double>& course() const { return course_; }

    std::optional<JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

private:
    double lat_;
    double lng_;
    double timestamp_;
    std::optional<double> accuracy_;
    std::optional<double> altitude_;
    std::optional<double> speed_;
    std::optional<double> course_;
};

} // namespace orvane

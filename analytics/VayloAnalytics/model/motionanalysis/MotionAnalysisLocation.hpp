#pragma once

#include "OrvaneCommon/JsonEncodable.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vaylo {

// One location handed to the motion analysis (by the host, or built from a
// visit), also read back from the store and written into a motion-analysis
// record's "locations". Units are the platform location's: degrees, metres,
// metres per second; a negative accuracy, speed or bearing means "not
// available".
//
// Coordinates: a longitude outside [-180, 180] is brought into it on the
// circle (the range rule, below); a latitude is never changed, so one
// outside [-90, 90] stays as given and the analysis refuses the location
// (refusal()), as it refuses a latitude, longitude or altitude that is not
// finite. A non-finite accuracy, speed or bearing is stored as -1.0 (not
// available).
//
// JSON form, keys in this order: "timestamp" (integer milliseconds),
// "provider", "lat", "lng", "alt", "verticalAccuracy",
// "horizontalAccuracy", "speed", "bearing", "speedAccuracy",
// "bearingAccuracy". Encoding fails on a non-finite number.
//
// Threads: one thread at a time.
class MotionAnalysisLocation : public orvane::JsonEncodable {
public:
    static constexpr double kLatitudeRange = 90.0;
    static constexpr double kLongitudeRange = 180.0;

    // Stores the values (a non-finite accuracy, speed or bearing as -1.0),
    // then applies the range rule to `lat` and `lng` (checkRange()). Never
    // fails. Note the order: provider first, speed before bearing.
    MotionAnalysisLocation(std::string provider, std::int64_t timestamp, double lat, double lng, double alt,
                           double verticalAccuracy, double horizontalAccuracy, double speed, double speedAccuracy,
                           double bearing, double bearingAccuracy);

    // Applies the range rule to the latitude (range 90) and the longitude
    // (range 180), in place.
    void checkRange();

    // The range rule for a value and its bound `range`: a value in
    // [-range, range] (bounds included) or not finite is answered unchanged;
    // so is any latitude (range 90: latitudes do not wrap around). Any other
    // value is brought onto the circle: ((value + range) floored modulo
    // 2 x range) - range, so 190 gives -170, 360 gives 0, 540 gives -180,
    // -190 gives 170.
    static double checkRange(double value, double range);

    // Why the analysis cannot take this location: its latitude lies outside
    // [-90, 90], or its latitude, longitude or altitude is not finite. None
    // when it can.
    std::optional<std::string> refusal() const;

    // The arithmetic means (lat, lng, alt) of the locations, summed in list
    // order; (0, 0, 0) for an empty list. A plain mean: longitudes on both
    // sides of 180 average towards 0.
    static std::tuple<double, double, double> getCenterForLocations(
        const std::vector<std::shared_ptr<MotionAnalysisLocation>>& locations);

    // Reads the JSON form: every key required, numbers of any JSON form,
    // "provider" a string. "timestamp" is read as a double and truncated
    // towards zero (an integer is taken exactly); one that is not finite or
    // outside the signed 64-bit range fails. The range rule is applied, then
    // a location that refusal() names fails. Null on failure, with `error`
    // set when given. Never throws.
    static std::shared_ptr<MotionAnalysisLocation> decode(const nlohmann::ordered_json& json,
                                                          std::string* error = nullptr);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    std::int64_t getTimestamp() const { return timestamp_; }
    void setTimestamp(std::int64_t value) { timestamp_ = value; }
    const std::string& getProvider() const { return provider_; }
    double getLat() const { return lat_; }
    void setLat(double value) { lat_ = value; }
    double getLng() const { return lng_; }
    void setLng(double value) { lng_ = value; }
    double getAlt() const { return alt_; }
    double getVerticalAccuracy() const { return verticalAccuracy_; }
    double getHorizontalAccuracy() const { return horizontalAccuracy_; }
    double getSpeed() const { return speed_; }
    double getBearing() const { return bearing_; }
    double getSpeedAccuracy() const { return speedAccuracy_; }
    double getBearingAccuracy() const { return bearingAccuracy_; }

private:
    std::int64_t timestamp_;
    std::string provider_;
    double lat_;
    double lng_;
    double alt_;
    double verticalAccuracy_;
    double horizontalAccuracy_;
    double speed_;
    double bearing_;
    double speedAccuracy_;
    double bearingAccuracy_;
};

} // namespace vaylo

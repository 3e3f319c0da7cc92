/*
 * Holds one recorded location sample, normalising it on construction and reading and writing it as
 * JSON under eleven keys. The constructor replaces non-finite accuracy, speed and bearing values
 * with -1.0 and wraps a finite out-of-range longitude, while latitude is kept as given. decode
 * builds the object first and then asks refusal whether its coordinates are usable, so the check
 * sees normalised values. getCenterForLocations averages samples, and encode writes the keys back
 * in a fixed order.
 */
#include "VayloAnalytics/model/motionanalysis/MotionAnalysisLocation.hpp"

#include "OrvaneCommon/NumberUtils.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionJsonFields.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

namespace vaylo {
namespace {

constexpr const char* kTimestamp = "timestamp";
constexpr const char* kProvider = "provider";
constexpr const char* kLat = "lat";
constexpr const char* kLng = "lng";
constexpr const char* kAlt = "alt";
constexpr const char* kVerticalAccuracy = "verticalAccuracy";
constexpr const char* kHorizontalAccuracy = "horizontalAccuracy";
constexpr const char* kSpeed = "speed";
constexpr const char* kBearing = "bearing";
constexpr const char* kSpeedAccuracy = "speedAccuracy";
constexpr const char* kBearingAccuracy = "bearingAccuracy";

// A value that is not available: -1.0 in place of a non-finite one.
double availableOrMinusOne(double value) {
    // Only non-finite values are replaced; a finite negative value such as -3.0 passes through.
    return std::isfinite(value) ? value : -1.0;
}

// "timestamp" as a double truncated towards zero; an integer exactly.
std::optional<std::int64_t> timestampOf(const nlohmann::ordered_json& json, std::string* error) {
    // A non-object has no key, so it goes to the number path, whose reader produces the error.
    const auto found = json.is_object() ? json.find(kTimestamp) : json.end();
    // Integral JSON numbers are read strictly as 64-bit integers, keeping precision that a double
    // would lose above 2^53.
    if (found != json.end() && (found->is_number_integer() || found->is_number_unsigned())) {
        return MotionJsonFields::int64(json, kTimestamp, error);
    }
    const auto number = MotionJsonFields::number(json, kTimestamp, error);
    if (!number) return std::nullopt;
    // A fractional number is truncated toward zero; for example, 1700.9 becomes 1700 and -2.5
    // becomes -2.
    const auto truncated = orvane::NumberUtils::truncatedInt64(*number);
    if (!truncated) {
        return MotionJsonFields::fail(error, "\"timestamp\" " + orvane::NumberUtils::doubleText(*number) +
                                                 " is not a finite number in the signed 64-bit range");
    }
    return truncated;
}

} // namespace

// The parameter order differs from the JSON key order: provider comes before timestamp, and
// speedAccuracy before bearing.
MotionAnalysisLocation::MotionAnalysisLocation(std::string provider, std::int64_t timestamp, double lat, double lng,
                                               double alt, double verticalAccuracy, double horizontalAccuracy,
                                               double speed, double speedAccuracy, double bearing,
                                               double bearingAccuracy)
    : timestamp_(timestamp),
      provider_(std::move(provider)),
      lat_(lat),
      lng_(lng),
      alt_(alt),
      verticalAccuracy_(availableOrMinusOne(verticalAccuracy)),
      horizontalAccuracy_(availableOrMinusOne(horizontalAccuracy)),
      speed_(availableOrMinusOne(speed)),
      bearing_(availableOrMinusOne(bearing)),
      speedAccuracy_(availableOrMinusOne(speedAccuracy)),
      bearingAccuracy_(availableOrMinusOne(bearingAccuracy)) {
    checkRange();
}

void MotionAnalysisLocation::checkRange() {
    lat_ = checkRange(lat_, kLatitudeRange);
    lng_ = checkRange(lng_, kLongitudeRange);
}

double MotionAnalysisLocation::checkRange(double value, double range) {
    // Non-finite values, in-range values and every latitude come back unchanged; a latitude
    // outside its range is left for refusal to report.
    if (!std::isfinite(value) || (value >= -range && value <= range) || range == kLatitudeRange) return value;
    const double period = 2.0 * range;
    // Shifts the range to start at zero, wraps by the full period and shifts back. With range 180,
    // the value 190 gives fmod(370, 360) = 10, so the result is -170.
    double shifted = std::fmod(value + range, period);
    // fmod keeps the sign of its first argument, so -190 gives fmod(-10, 360) = -10, which is
    // raised to 350, giving 170.
    if (shifted < 0) shifted += period;
    return shifted - range;
}

// Nothing when the sample is usable; otherwise a message naming the failing values.
std::optional<std::string> MotionAnalysisLocation::refusal() const {
    using orvane::NumberUtils;
    if (!std::isfinite(lat_) || !std::isfinite(lng_) || !std::isfinite(alt_)) {
        return "a coordinate is not finite (lat " + NumberUtils::doubleText(lat_) + ", lng " +
               NumberUtils::doubleText(lng_) + ", alt " + NumberUtils::doubleText(alt_) + ")";
    }
    // Longitude needs no check here, because a finite one has already been wrapped into range.
    if (lat_ < -kLatitudeRange || lat_ > kLatitudeRange) {
        return "the latitude " + NumberUtils::doubleText(lat_) + " lies outside [-90, 90]";
    }
    return std::nullopt;
}

std::tuple<double, double, double> MotionAnalysisLocation::getCenterForLocations(
    const std::vector<std::shared_ptr<MotionAnalysisLocation>>& locations) {
    // An empty set gives the origin rather than dividing by zero.
    if (locations.empty()) return {0.0, 0.0, 0.0};
    double lat = 0.0;
    double lng = 0.0;
    double alt = 0.0;
    for (const auto& location : locations) {
        lat += location->lat_;
        lng += location->lng_;
        alt += location->alt_;
    }
    // A plain arithmetic mean; for example, latitudes 10 and 20 give 15.
    const auto count = static_cast<double>(locations.size());
    return {lat / count, lng / count, alt / count};
}

std::shared_ptr<MotionAnalysisLocation> MotionAnalysisLocation::decode(const nlohmann::ordered_json& json,
                                                                       std::string* error) {
    const auto timestamp = timestampOf(json, error);
    if (!timestamp) return nullptr;
    const auto provider = MotionJsonFields::string(json, kProvider, error);
    if (!provider) return nullptr;
    // This key order differs from the constructor's parameter order, hence indices 7 then 6 below
    // for speedAccuracy and bearing.
    const char* numberKeys[9] = {kLat,   kLng,     kAlt,           kVerticalAccuracy, kHorizontalAccuracy,
                                 kSpeed, kBearing, kSpeedAccuracy, kBearingAccuracy};
    double numbers[9] = {};
    for (int i = 0; i < 9; ++i) {
        const auto number = MotionJsonFields::number(json, numberKeys[i], error);
        if (!number) return nullptr;
        numbers[i] = *number;
    }
    auto location = std::make_shared<MotionAnalysisLocation>(*provider, *timestamp, numbers[0], numbers[1], numbers[2],
                                                             numbers[3], numbers[4], numbers[5], numbers[7], numbers[6],
                                                             numbers[8]);
    // Checked after construction, so an out-of-range longitude is accepted once wrapped, while an
    // out-of-range latitude is refused.
    if (auto refused = location->refusal()) {
        MotionJsonFields::fail(error, *refused);
        return nullptr;
    }
    return location;
}

std::optional<orvane::JsonEncodingError> MotionAnalysisLocation::encode(nlohmann::ordered_json& json) const {
    // Resets json to an empty object, so the keys come out in the order written: timestamp,
    // provider, then the nine numbers.
    json = nlohmann::ordered_json::object();
    json[kTimestamp] = timestamp_;
    json[kProvider] = provider_;
    const std::pair<const char*, double> numbers[9] = {{kLat, lat_},
                                                       {kLng, lng_},
                                                       {kAlt, alt_},
                                                       {kVerticalAccuracy, verticalAccuracy_},
                                                       {kHorizontalAccuracy, horizontalAccuracy_},
                                                       {kSpeed, speed_},
                                                       {kBearing, bearing_},
                                                       {kSpeedAccuracy, speedAccuracy_},
                                                       {kBearingAccuracy, bearingAccuracy_}};
    for (const auto& [key, value] : numbers) {
        // The first putDouble failure is returned at once, leaving the keys before it already
        // written.
        if (auto failed = putDouble(json, key, value)) return failed;
    }
    return std::nullopt;
}

} // namespace vaylo

/*
 * Decodes and encodes one nearby place as JSON. decode reads the two timestamps, the four numbers
 * and "placeId", builds the place, then asks refusal() before handing it out. encode writes the
 * keys in the same order. refusal() and encode pair each of the four numbers with its JSON key in
 * the same way.
 */
#include "VayloAnalytics/model/motionanalysis/NearbyPlace.hpp"

#include "OrvaneCommon/NumberUtils.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionJsonFields.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

namespace vaylo {
namespace {

constexpr const char* kPlaceStartTs = "startTs";
constexpr const char* kPlaceEndTs = "endTs";
constexpr const char* kPlaceLat = "lat";
constexpr const char* kPlaceLng = "lng";
constexpr const char* kRadius = "radius";
constexpr const char* kDistance = "distance";
constexpr const char* kPlaceId = "placeId";

} // namespace

NearbyPlace::NearbyPlace(std::int64_t startTs, std::int64_t endTs, double lat, double lng, double radius,
                         double distance, std::string placeId)
    : startTs_(startTs),
      endTs_(endTs),
      lat_(lat),
      lng_(lng),
      radius_(radius),
      distance_(distance),
      placeId_(std::move(placeId)) {}

std::optional<std::string> NearbyPlace::refusal() const {
    // The JSON key doubles as the label in the message, so a bad radius is reported under
    // "radius".
    const std::pair<const char*, double> numbers[4] = {
        {kPlaceLat, lat_}, {kPlaceLng, lng_}, {kRadius, radius_}, {kDistance, distance_}};
    for (const auto& [key, value] : numbers) {
        // Only finiteness is checked: a negative radius or distance, or a latitude of 200, passes.
        if (!std::isfinite(value)) {
            return std::string("its ") + key + " " + orvane::NumberUtils::doubleText(value) + " is not finite";
        }
    }
    return std::nullopt;
}

std::shared_ptr<NearbyPlace> NearbyPlace::decode(const nlohmann::ordered_json& json, std::string* error) {
    const auto startTs = MotionJsonFields::int64(json, kPlaceStartTs, error);
    if (!startTs) return nullptr;
    const auto endTs = MotionJsonFields::int64(json, kPlaceEndTs, error);
    if (!endTs) return nullptr;
    const char* numberKeys[4] = {kPlaceLat, kPlaceLng, kRadius, kDistance};
    // Zero-filled only for form's sake: each slot is overwritten, or decode returns.
    double numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        const auto number = MotionJsonFields::number(json, numberKeys[i], error);
        if (!number) return nullptr;
        numbers[i] = *number;
    }
    // Not const, so the string can be moved into the place rather than copied.
    auto placeId = MotionJsonFields::string(json, kPlaceId, error);
    if (!placeId) return nullptr;
    auto place = std::make_shared<NearbyPlace>(*startTs, *endTs, numbers[0], numbers[1], numbers[2], numbers[3],
                                               std::move(*placeId));
    // number() has already refused non-finite values, so this applies the same rule to the built
    // place that the analysis uses elsewhere.
    if (auto refused = place->refusal()) {
        MotionJsonFields::fail(error, *refused);
        // fail's none result is dropped; decode answers null with the refusal text in `error`.
        return nullptr;
    }
    return place;
}

std::optional<orvane::JsonEncodingError> NearbyPlace::encode(nlohmann::ordered_json& json) const {
    json = nlohmann::ordered_json::object();
    json[kPlaceStartTs] = startTs_;
    json[kPlaceEndTs] = endTs_;
    const std::pair<const char*, double> numbers[4] = {
        {kPlaceLat, lat_}, {kPlaceLng, lng_}, {kRadius, radius_}, {kDistance, distance_}};
    for (const auto& [key, value] : numbers) {
        // On failure `json` keeps the keys written before the failing one, and "placeId" is
        // absent.
        if (auto failed = putDouble(json, key, value)) return failed;
    }
    // Any string is written, including an empty one; decode does not check it either.
    json[kPlaceId] = placeId_;
    return std::nullopt;
}

} // namespace vaylo

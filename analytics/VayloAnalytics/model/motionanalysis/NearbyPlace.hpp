#pragma once

#include "OrvaneCommon/JsonEncodable.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vaylo {

// One place that the host reports near the device during a period.
// Immutable.
//
// JSON form, keys in this order: "startTs", "endTs" (integers), "lat",
// "lng", "radius", "distance", "placeId". Encoding fails on a non-finite
// number.
//
// Threads: immutable, so any thread.
class NearbyPlace : public orvane::JsonEncodable {
public:
    NearbyPlace(std::int64_t startTs, std::int64_t endTs, double lat, double lng, double radius, double distance,
                std::string placeId);

    // Why the analysis cannot take this place: one of its four numbers is
    // not finite. None when it can.
    std::optional<std::string> refusal() const;

    // Reads the JSON form: every key required, the integers strict, the
    // doubles any number, "placeId" a string. Null on failure, with `error`
    // set when given. Never throws.
    static std::shared_ptr<NearbyPlace> decode(const nlohmann::ordered_json& json, std::string* error = nullptr);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    std::int64_t getStartTs() const { return startTs_; }
    std::int64_t getEndTs() const { return endTs_; }
    double getLat() const { return lat_; }
    double getLng() const { return lng_; }
    double getRadius() const { return radius_; }
    double getDistance() const { return distance_; }
    const std::string& getPlaceId() const { return placeId_; }

private:
    const std::int64_t startTs_;
    const std::int64_t endTs_;
    const double lat_;
    const double lng_;
    const double radius_;
    const double distance_;
    const std::string placeId_;
};

} // namespace vaylo

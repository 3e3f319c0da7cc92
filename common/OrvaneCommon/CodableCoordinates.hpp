#pragma once

#include "OrvaneCommon/JsonEncodable.hpp"
#include "platform/Location.hpp"

namespace orvane {

// A coordinate as the records write it. Our form:
// {"lat": <latitude>, "lng": <longitude>}, degrees. Immutable.
class CodableCoordinates final : public JsonEncodable {
public:
    explicit CodableCoordinates(platform::Coordinate coordinate) : coordinate_(coordinate) {}
    const platform::Coordinate& coordinate() const { return coordinate_; }
    // Fails on a non-finite latitude or longitude.
    std::optional<JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

private:
    platform::Coordinate coordinate_;
};

} // namespace orvane

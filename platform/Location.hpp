#pragma once

namespace platform {

// A point on the earth, in degrees (WGS 84).
struct Coordinate {
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const Coordinate&, const Coordinate&) = default;
};

// One fix of the device's position.
struct Location {
    Coordinate coordinate;
    double altitude = 0;            // metres
    double horizontalAccuracy = -1; // metres; negative: the coordinate is not valid
    double verticalAccuracy = -1;   // metres; negative: the altitude is not valid
    double speed = -1;              // metres per second; negative when unknown
    double course = -1;             // degrees from north; negative when unknown
    double timestamp = 0;           // seconds since 1970

    friend bool operator==(const Location&, const Location&) = default;
};

// A place where the device stayed for a while.
struct Visit {
    Coordinate coordinate;
    double horizontalAccuracy = -1; // metres
    double arrivalDate = 0;         // seconds since 1970; 0 when unknown
    double departureDate = 0;       // seconds since 1970; 0 while the visit goes on

    friend bool operator==(const Visit&, const Visit&) = default;
};

} // namespace platform

/*
 * Maps each MotionType case to its case-name string and back, by a linear search over one shared
 * table. Both directions agree as long as each case appears once in the table.
 */
#include "OrvaneProvider/context/model/motion/MotionType.hpp"

#include <array>
#include <utility>

namespace orvane {
namespace {

constexpr std::array<std::pair<MotionType, std::string_view>, 8> rawValues{{
    {MotionType::IN_VEHICLE, "IN_VEHICLE"},
    {MotionType::ON_BICYCLE, "ON_BICYCLE"},
    {MotionType::ON_FOOT, "ON_FOOT"},
    {MotionType::STILL, "STILL"},
    {MotionType::TILTING, "TILTING"},
    {MotionType::UNKNOWN, "UNKNOWN"},
    {MotionType::WALKING, "WALKING"},
    {MotionType::RUNNING, "RUNNING"},
}};

} // namespace

std::string toRawValue(MotionType type) {
    for (const auto& [value, raw] : rawValues) {
        if (value == type) return std::string(raw);
    }
    // Reached only for a value that is missing from the table, such as one cast from an integer
    // outside the enum.
    return "UNKNOWN";
}

std::optional<MotionType> motionTypeFromRawValue(std::string_view rawValue) {
    for (const auto& [value, raw] : rawValues) {
        if (raw == rawValue) return value;
    }
    return std::nullopt;
}

} // namespace orvane

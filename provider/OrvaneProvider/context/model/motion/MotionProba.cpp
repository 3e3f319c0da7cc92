/*
 * Turns a platform motion sample into a MotionProba and converts MotionProba to and from JSON. The
 * sample constructor delegates to three static extractors, which read the activity flags and the
 * confidence independently of one another. Encode and decode use MotionType's raw-value strings,
 * and decode validates each member before building.
 */
#include "OrvaneProvider/context/model/motion/MotionProba.hpp"

#include <nlohmann/json.hpp>

#include <array>

namespace orvane {

MotionProba::MotionProba(const platform::MotionActivity& motionActivity)
    : MotionProba(extractType(motionActivity), extractSubtype(motionActivity), extractProba(motionActivity)) {}

MotionProba::MotionProba(MotionType type, std::optional<MotionType> subtype, double proba)
    : type_(type), subtype_(subtype), proba_(proba) {}

MotionType MotionProba::extractType(const platform::MotionActivity& motionActivity) {
    // The order of the checks sets priority: a sample with both walking and automotive set becomes
    // IN_VEHICLE.
    if (motionActivity.automotive) return MotionType::IN_VEHICLE;
    if (motionActivity.cycling) return MotionType::ON_BICYCLE;
    if (motionActivity.running) return MotionType::RUNNING;
    if (motionActivity.walking) return MotionType::WALKING;
    if (motionActivity.stationary) return MotionType::STILL;
    return MotionType::UNKNOWN;
}

std::optional<MotionType> MotionProba::extractSubtype(const platform::MotionActivity& motionActivity) {
    // Stationary is not part of moving, so a sample with only stationary set gets type STILL and
    // no subtype.
    const bool moving = motionActivity.automotive || motionActivity.cycling || motionActivity.running ||
                        motionActivity.walking;
    if (moving && motionActivity.stationary) return MotionType::STILL;
    return std::nullopt;
}

double MotionProba::extractProba(const platform::MotionActivity& motionActivity) {
    static constexpr std::array<double, 3> byConfidence{15.0, 50.0, 95.0};
    const int confidence = motionActivity.confidence;
    // The bound check keeps the index inside the table; for example, confidence 3 or -1 yields
    // -1.0.
    if (confidence < 0 || confidence >= static_cast<int>(byConfidence.size())) return -1.0;
    return byConfidence[static_cast<std::size_t>(confidence)];
}

nlohmann::ordered_json MotionProba::encode() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["type"] = toRawValue(type_);
    // An absent subtype is left out rather than written as null; decode accepts either form.
    if (subtype_) json["subtype"] = toRawValue(*subtype_);
    json["proba"] = proba_;
    return json;
}

std::shared_ptr<MotionProba> MotionProba::decode(const nlohmann::ordered_json& json) {
    if (!json.is_object()) return nullptr;

    const auto typeMember = json.find("type");
    if (typeMember == json.end() || !typeMember->is_string()) return nullptr;
    const auto type = motionTypeFromRawValue(typeMember->get_ref<const std::string&>());
    if (!type) return nullptr;

    std::optional<MotionType> subtype;
    const auto subtypeMember = json.find("subtype");
    // Only a present, non-null subtype is checked; a number here fails the whole decode.
    if (subtypeMember != json.end() && !subtypeMember->is_null()) {
        if (!subtypeMember->is_string()) return nullptr;
        subtype = motionTypeFromRawValue(subtypeMember->get_ref<const std::string&>());
        if (!subtype) return nullptr;
    }

    const auto probaMember = json.find("proba");
    // Any JSON number is accepted, so {"proba": 50} decodes to 50.0.
    if (probaMember == json.end() || !probaMember->is_number()) return nullptr;
    return std::make_shared<MotionProba>(*type, subtype, probaMember->get<double>());
}

} // namespace orvane

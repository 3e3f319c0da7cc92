/*
 * Converts a GlobalContext to and from JSON; the only member, "motion", is handed to
 * MotionContext's own encode and decode.
 */
#include "OrvaneProvider/context/model/GlobalContext.hpp"

#include <nlohmann/json.hpp>

namespace orvane {

nlohmann::ordered_json GlobalContext::encode() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (motion_) json["motion"] = motion_->encode();
    return json;
}

std::shared_ptr<GlobalContext> GlobalContext::decode(const nlohmann::ordered_json& json) {
    if (!json.is_object()) return nullptr;
    const auto member = json.find("motion");
    // A missing or null motion is not an error and yields a context without motion, while an
    // invalid one fails just below.
    if (member == json.end() || member->is_null()) return std::make_shared<GlobalContext>();
    auto motion = MotionContext::decode(*member);
    if (!motion) return nullptr;
    return std::make_shared<GlobalContext>(std::move(motion));
}

} // namespace orvane

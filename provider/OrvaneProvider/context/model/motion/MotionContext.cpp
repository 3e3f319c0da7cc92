/*
 * Encodes a MotionContext as JSON and rebuilds one from JSON, checking every member before
 * building anything. The mostProbable member goes through MotionProba's codec. The two timestamps
 * go through a local helper that accepts only JSON integers that fit a signed 64-bit value.
 */
#include "OrvaneProvider/context/model/motion/MotionContext.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>

namespace orvane {
namespace {

// A JSON integer that fits a signed 64-bit integer; none for anything else
// (floats included).
std::optional<std::int64_t> int64Member(const nlohmann::ordered_json& json, const char* key) {
    const auto member = json.find(key);
    if (member == json.end()) return std::nullopt;
    // Non-negative JSON integers parse as unsigned, so a value above INT64_MAX, such as 2^63, is
    // refused here rather than wrapped to a negative number.
    if (member->is_number_unsigned()) {
        const auto value = member->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (member->is_number_integer()) return member->get<std::int64_t>();
    return std::nullopt;
}

} // namespace

MotionContext::MotionContext(std::shared_ptr<MotionProba> motionProba) : mostProbable_(std::move(motionProba)) {}

nlohmann::ordered_json MotionContext::encode() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // A null mostProbable still writes the member as an empty object. MotionProba::decode refuses
    // that object because it has no "type".
    json["mostProbable"] = mostProbable_ ? mostProbable_->encode() : nlohmann::ordered_json::object();
    json["startingDate"] = getStartingDate();
    json["lastUpdate"] = getLastUpdate();
    return json;
}

std::shared_ptr<MotionContext> MotionContext::decode(const nlohmann::ordered_json& json) {
    if (!json.is_object()) return nullptr;
    const auto mostProbableMember = json.find("mostProbable");
    if (mostProbableMember == json.end()) return nullptr;
    auto mostProbable = MotionProba::decode(*mostProbableMember);
    if (!mostProbable) return nullptr;
    const auto startingDate = int64Member(json, "startingDate");
    const auto lastUpdate = int64Member(json, "lastUpdate");
    // A float timestamp such as 1.5 fails like a missing one.
    if (!startingDate || !lastUpdate) return nullptr;

    // The setters that follow replace whatever timestamps the constructor set with the decoded
    // ones.
    auto context = std::make_shared<MotionContext>(std::move(mostProbable));
    context->setStartingDate(*startingDate);
    context->setLastUpdate(*lastUpdate);
    return context;
}

} // namespace orvane

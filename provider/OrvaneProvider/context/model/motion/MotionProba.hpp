#pragma once

#include "platform/MotionService.hpp"
#include "OrvaneProvider/context/model/motion/MotionType.hpp"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>

namespace orvane {

// One activity state: a kind, an optional sub-kind (STILL when the sample
// reports stationary together with a moving flag) and the probability of the
// kind in percent (15, 50, 95, or -1 for an unknown confidence).
// Immutable; may be read from any thread.
class MotionProba {
public:
    // The three static conversions of the sample.
    explicit MotionProba(const platform::MotionActivity& motionActivity);
    MotionProba(MotionType type, std::optional<MotionType> subtype, double proba);
    virtual ~MotionProba() = default;

    MotionType getType() const { return type_; }
    const std::optional<MotionType>& getSubtype() const { return subtype_; }
    double getProba() const { return proba_; }

    // The first flag set among automotive (IN_VEHICLE), cycling (ON_BICYCLE),
    // running (RUNNING), walking (WALKING), stationary (STILL); UNKNOWN when
    // none is. Thread-safe, stateless.
    static MotionType extractType(const platform::MotionActivity& motionActivity);
    // STILL when a moving flag and the stationary flag are both set; none
    // otherwise.
    static std::optional<MotionType> extractSubtype(const platform::MotionActivity& motionActivity);
    // Confidence 0, 1, 2 give 15.0, 50.0, 95.0; any other value -1.0.
    static double extractProba(const platform::MotionActivity& motionActivity);

    // {"type": raw value, "subtype": raw value (only when present), "proba": number}.
    nlohmann::ordered_json encode() const;
    // Reads the form above. Fails (nullptr) when "type" is missing or not one
    // of the eight raw values, when "subtype" is neither absent, null nor a raw
    // value, or when "proba" is missing or not a number. Other members are
    // ignored.
    static std::shared_ptr<MotionProba> decode(const nlohmann::ordered_json& json);

private:
    MotionType type_;
    std::optional<MotionType> subtype_;
    double proba_;
};

} // namespace orvane

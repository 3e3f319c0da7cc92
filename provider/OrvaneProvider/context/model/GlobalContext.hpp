#pragma once

#include "OrvaneProvider/context/model/Context.hpp"
#include "OrvaneProvider/context/model/motion/MotionContext.hpp"

#include <nlohmann/json_fwd.hpp>

#include <memory>

namespace orvane {

// The context the resolver sends to the content provider with every request:
// the device's latest motion context, when there is one.
// Not thread-safe; the resolver replaces its GlobalContext rather than
// changing it.
class GlobalContext : public Context {
public:
    explicit GlobalContext(std::shared_ptr<MotionContext> motion = nullptr) : motion_(std::move(motion)) {}

    const std::shared_ptr<MotionContext>& getMotion() const { return motion_; }
    void setMotion(std::shared_ptr<MotionContext> value) { motion_ = std::move(value); }

    // {"motion": {...}} with a motion, {} without.
    nlohmann::ordered_json encode() const;
    // Reads the form above: a missing or null "motion" gives no motion; a
    // "motion" that is not a valid motion context fails (nullptr), as does a
    // value that is not an object. Other members are ignored.
    static std::shared_ptr<GlobalContext> decode(const nlohmann::ordered_json& json);

private:
    std::shared_ptr<MotionContext> motion_;
};

} // namespace orvane

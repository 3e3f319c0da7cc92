#pragma once

#include "OrvaneProvider/context/model/BaseContext.hpp"
#include "OrvaneProvider/context/model/motion/MotionProba.hpp"

#include <nlohmann/json_fwd.hpp>

#include <memory>

namespace orvane {

// What the device's user is doing: the most probable activity state, when
// the context was made (lastUpdate) and since when that state holds
// (startingDate). Changed only before it is handed out; then read from any
// thread.
class MotionContext : public BaseContext {
public:
    // Holds `motionProba`; both timestamps from the wall clock.
    // REQUIRES: motionProba is not null.
    explicit MotionContext(std::shared_ptr<MotionProba> motionProba);

    const std::shared_ptr<MotionProba>& getMostProbable() const { return mostProbable_; }
    void setMostProbable(std::shared_ptr<MotionProba> value) { mostProbable_ = std::move(value); }

    // {"mostProbable": {...}, "startingDate": integer, "lastUpdate": integer}.
    nlohmann::ordered_json encode() const;
    // Reads the form above; the timestamps are the JSON's. Fails (nullptr)
    // when "mostProbable" is missing or does not decode, or when either
    // timestamp is missing or not a signed 64-bit integer.
    static std::shared_ptr<MotionContext> decode(const nlohmann::ordered_json& json);

private:
    std::shared_ptr<MotionProba> mostProbable_;
};

} // namespace orvane

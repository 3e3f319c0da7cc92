#pragma once

#include "platform/NotificationCenter.hpp"

#include <memory>
#include <utility>

namespace orvane {

// A weak box around a notification-centre delegate: it never keeps the
// delegate alive. Two boxes are equal when both hold the same live object, or
// when both are empty (never filled, or their object is gone); a live box and
// an empty one are unequal. Equality follows liveness, so boxes are compared,
// not hashed. Thread-safe for reading.
class Weak {
public:
    Weak() = default;
    explicit Weak(std::weak_ptr<platform::NotificationCenterDelegate> value) : value_(std::move(value)) {}

    // The boxed object while it is alive, null otherwise.
    std::shared_ptr<platform::NotificationCenterDelegate> value() const { return value_.lock(); }
    void setValue(std::weak_ptr<platform::NotificationCenterDelegate> value) { value_ = std::move(value); }

    friend bool operator==(const Weak& a, const Weak& b) { return a.value() == b.value(); }

private:
    std::weak_ptr<platform::NotificationCenterDelegate> value_;
};

} // namespace orvane

#pragma once

#include "platform/Screen.hpp"

namespace platform::linuxos {

// A screen of a size and scale fixed at construction: Linux has no phone
// screen, so the host says which one its pictures are made for (by default
// the reference phone, Screen::defaultSize at Screen::defaultScale).
class FixedScreen final : public Screen {
public:
    FixedScreen() = default;
    // REQUIRES: positive, finite values.
    FixedScreen(PointSize size, double scale) : size_(size), scale_(scale) {}

    PointSize size() const override { return size_; }
    double scale() const override { return scale_; }

private:
    const PointSize size_ = defaultSize;
    const double scale_ = defaultScale;
};

} // namespace platform::linuxos

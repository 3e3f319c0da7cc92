#pragma once

namespace platform {

// A size in points (the platform's unit for layout; pixels = points × scale).
struct PointSize {
    double width = 0;
    double height = 0;
};

// The device's main screen.
//
// Threads: every operation may be called from any thread.
class Screen {
public:
    // The reference phone: 375 × 667 points at scale 3.
    static constexpr PointSize defaultSize{375, 667};
    static constexpr double defaultScale = 3;

    virtual ~Screen() = default;
    // The screen's size in points, in its natural (portrait) orientation.
    virtual PointSize size() const = 0;
    // Pixels per point (1, 2 or 3 on phones).
    virtual double scale() const = 0;
};

} // namespace platform

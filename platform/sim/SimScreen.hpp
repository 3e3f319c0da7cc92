#pragma once

#include "platform/Screen.hpp"

#include <mutex>

namespace platform::sim {

// The simulated world's screen: Screen::defaultSize at Screen::defaultScale
// until a test sets another. Thread-safe.
class SimScreen final : public Screen {
public:
    PointSize size() const override;
    double scale() const override;

    // Scripting. REQUIRES: positive, finite values.
    void setSize(PointSize size);
    void setScale(double scale);

private:
    mutable std::mutex mutex_;
    // Guarded by mutex_.
    PointSize size_ = defaultSize;
    double scale_ = defaultScale;
};

} // namespace platform::sim

/*
 * Holds the simulated screen's size and scale; every getter and setter takes the mutex, so a test
 * may script them while other threads read.
 */
#include "platform/sim/SimScreen.hpp"

namespace platform::sim {

PointSize SimScreen::size() const {
    std::lock_guard lock(mutex_);
    return size_;
}

double SimScreen::scale() const {
    std::lock_guard lock(mutex_);
    return scale_;
}

void SimScreen::setSize(PointSize size) {
    std::lock_guard lock(mutex_);
    size_ = size;
}

void SimScreen::setScale(double scale) {
    std::lock_guard lock(mutex_);
    scale_ = scale;
}

} // namespace platform::sim

/*
 * Swaps the shared logger's sink and level for a capturing sink at debug level; the destructor
 * restores the pair saved at construction.
 */
#include "support/ScopedLogCapture.hpp"

namespace testsupport {

using orvane::GlobalLogger;

// The initializers read the previous sink and level before the body replaces them.
ScopedLogCapture::ScopedLogCapture()
    : capture_(std::make_shared<CapturingLogSink>()),
      previousSink_(GlobalLogger::shared().sink()),
      previousLevel_(GlobalLogger::shared().minimumLevel()) {
    GlobalLogger::shared().setSink(capture_);
    GlobalLogger::shared().setMinimumLevel(orvane::LogLevel::debug);
}

ScopedLogCapture::~ScopedLogCapture() {
    GlobalLogger::shared().setSink(previousSink_);
    GlobalLogger::shared().setMinimumLevel(previousLevel_);
}

} // namespace testsupport

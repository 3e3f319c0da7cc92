#pragma once

#include "OrvaneCommon/GlobalLogger.hpp"
#include "support/CapturingLogSink.hpp"

#include <memory>

namespace testsupport {

// Installs a capturing sink at debug level for the life of the object, then
// restores the previous sink and level.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    CapturingLogSink& sink() { return *capture_; }
    const CapturingLogSink& operator*() const { return *capture_; }
    const CapturingLogSink* operator->() const { return capture_.get(); }

private:
    std::shared_ptr<CapturingLogSink> capture_;
    std::shared_ptr<orvane::LogSink> previousSink_;
    orvane::LogLevel previousLevel_;
};

} // namespace testsupport

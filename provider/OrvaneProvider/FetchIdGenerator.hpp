#pragma once

#include "OrvaneCommon/DispatchQueue.hpp"
#include "OrvaneCommon/TimeProvider.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace orvane {

// Makes the ids of provider requests: the clock value as its shortest decimal
// text, "-", and a counter that grows when two ids are taken at the same
// clock value ("12.5-0", "12.5-1", then "13.0-1": the counter is never reset).
class FetchIdGenerator {
public:
    // On the DispatchQueueUtils.userInitiated queue, with the given clock
    // (null: the platform's relative clock).
    explicit FetchIdGenerator(std::shared_ptr<TimeProvider> timeProvider);

    std::int64_t getCount() const { return count_; }
    double getLastTime() const { return lastTime_; }
    double getTime() const { return time_; }

    // The next id. Runs synchronously on its queue (inline when the caller is
    // already on it); any thread may call it.
    std::string generateId();

private:
    std::shared_ptr<TimeProvider> timeProvider_;
    // Guarded by synchroQueue_.
    std::int64_t count_ = 0;
    double lastTime_ = 0;
    double time_ = 0;
    std::shared_ptr<DispatchQueue> synchroQueue_;
};

} // namespace orvane

/*
 * Builds request ids from one clock reading plus a repeat counter. The three fields are updated
 * inside a single synchronous block on its queue, so concurrent calls are serialised.
 */
#include "OrvaneProvider/FetchIdGenerator.hpp"

#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "OrvaneCommon/TimeProviderRelative.hpp"

namespace orvane {

FetchIdGenerator::FetchIdGenerator(std::shared_ptr<TimeProvider> timeProvider)
    : timeProvider_(timeProvider ? std::move(timeProvider) : std::make_shared<TimeProviderRelative>()),
      synchroQueue_(DispatchQueueUtils::userInitiated()) {}

std::string FetchIdGenerator::generateId() {
    return synchroQueue_->syncResult([this] {
        time_ = timeProvider_->getTime();
        // lastTime_ starts at 0, so a first clock reading of exactly 0 already gives counter 1.
        if (time_ == lastTime_) count_ += 1;
        lastTime_ = time_;
        return NumberUtils::doubleText(time_) + "-" + std::to_string(count_);
    });
}

} // namespace orvane

#include "provider/OrvaneProvider/FetchIdGenerator.hpp"

#include "common/OrvaneCommon/DispatchQueueUtils.hpp"
#include "common/OrvaneCommon/NumberUtils.hpp"
#include "common/OrvaneCommon/TimeProviderRelative.hpp"

namespace orvane {

FetchIdGenerator::FetchIdGenerator(std::shared_ptr<TimeProvider> timeProvider)
    : timeProvider_(timeProvider ? std::move(timeProvider) : std::make_shared<TimeProviderRelative>()),
      synchroQueue_(DispatchQueueUtils::userInitiated()) {}

std::string FetchIdGenerator::generateId() {
    return synchroQueue_->syncResult([this] {
        time_ = timeProvider_->getTime();
        if (time_ == lastTime_) count_ += 1;
        lastTime_ = time_;
        return NumberUtils::doubleText(time_) + "-" + std::to_string(count_);
    });
}

} // namespace orvane

#pragma once

#include "OrvaneCommon/DispatchQueue.hpp"

#include <memory>

namespace orvane {

// The kit's shared queues, on runners of the installed platform. Each call
// answers the same queue until another platform is installed; a component
// keeps the queue it took at construction.
class DispatchQueueUtils {
public:
    // Region and ranging state, fetch ids, analytics storage and uploads.
    static std::shared_ptr<DispatchQueue> userInitiated();
    // The resolver and the debounce of ranged beacons.
    static std::shared_ptr<DispatchQueue> userInteractive();
    // The platform's main queue.
    static std::shared_ptr<DispatchQueue> main();
    // Heavy transformations (image decoding and resizing, the files of
    // downloaded images): neither main nor userInitiated, so such work holds
    // up neither. Promise's map() steps name it through
    // PromiseQueues::transformation().
    static std::shared_ptr<DispatchQueue> transformation();
};

} // namespace orvane

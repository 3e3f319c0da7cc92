#include "OrvaneCommon/DispatchQueueUtils.hpp"

#include "platform/Platform.hpp"
#include "platform/TaskRunner.hpp"
#include "platform/NoDestructor.hpp"

#include <cstdint>
#include <mutex>

namespace orvane {
namespace {

struct SharedQueue {
    std::uint64_t generation = 0;
    std::shared_ptr<DispatchQueue> queue;
};

// The slots are never destroyed: a queue's thread may still run while the
// process exits, and work on it may ask for a queue.
std::shared_ptr<DispatchQueue> sharedQueue(SharedQueue& slot, const char* label) {
    static std::mutex mutex;
    // Read the platform first: its first use may install the defaults.
    auto services = platform::services();
    const auto generation = platform::generation();
    // Declared before the lock, so released after it: destroying a queue joins
    // its worker, whose running work may be waiting for this lock.
    std::shared_ptr<DispatchQueue> replaced;
    std::lock_guard lock(mutex);
    if (!slot.queue || slot.generation != generation) {
        replaced = std::move(slot.queue);
        slot.queue = std::make_shared<DispatchQueue>(label, services->runners->createSerialRunner(label));
        slot.generation = generation;
    }
    return slot.queue;
}

} // namespace

std::shared_ptr<DispatchQueue> DispatchQueueUtils::userInitiated() {
    static platform::NoDestructor<SharedQueue> slot;
    return sharedQueue(*slot, "orvane.userInitiated");
}

std::shared_ptr<DispatchQueue> DispatchQueueUtils::userInteractive() {
    static platform::NoDestructor<SharedQueue> slot;
    return sharedQueue(*slot, "orvane.userInteractive");
}

std::shared_ptr<DispatchQueue> DispatchQueueUtils::main() {
    static platform::NoDestructor<SharedQueue> slot;
    return sharedQueue(*slot, "main");
}

std::shared_ptr<DispatchQueue> DispatchQueueUtils::transformation() {
    static platform::NoDestructor<SharedQueue> slot;
    return sharedQueue(*slot, "orvane.promise.transformation");
}

} // namespace orvane

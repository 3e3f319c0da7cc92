#include "OrvaneCommon/DispatchQueueUtils.hpp"

#include "platform/ForkSafeMutex.hpp"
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
    // Locked within sections only: a fork() waits for a queue being made.
    static std::mutex mutex;
    // Read the platform first: its first use may install the defaults.
    auto services = platform::services();
    const auto generation = platform::generation();
    // Declared before the lock, so released after it: destroying a queue joins
    // its worker, whose running work may be waiting for this lock.
    std::shared_ptr<DispatchQueue> replaced;
    platform::SectionLock lock(mutex);
    if (!slot.queue || slot.generation != generation) {
        replaced = std::move(slot.queue);
        slot.queue = std::make_shared<DispatchQueue>(label, services->runners->createSerialRunner(label));
        slot.generation = generation;
    }
    return slot.queue;
}

SharedQueue& userInitiatedSlot() {
    static platform::NoDestructor<SharedQueue> slot;
    return *slot;
}

SharedQueue& userInteractiveSlot() {
    static platform::NoDestructor<SharedQueue> slot;
    return *slot;
}

SharedQueue& mainSlot() {
    static platform::NoDestructor<SharedQueue> slot;
    return *slot;
}

SharedQueue& transformationSlot() {
    static platform::NoDestructor<SharedQueue> slot;
    return *slot;
}

// The slots are made while the library loads, before any thread could fork:
// a child never finds one half made.
[[maybe_unused]] const bool kSlotsMadeAtLoad =
    (userInitiatedSlot(), userInteractiveSlot(), mainSlot(), transformationSlot(), true);

} // namespace

std::shared_ptr<DispatchQueue> DispatchQueueUtils::userInitiated() {
    return sharedQueue(userInitiatedSlot(), "orvane.userInitiated");
}

std::shared_ptr<DispatchQueue> DispatchQueueUtils::userInteractive() {
    return sharedQueue(userInteractiveSlot(), "orvane.userInteractive");
}

std::shared_ptr<DispatchQueue> DispatchQueueUtils::main() {
    return sharedQueue(mainSlot(), "main");
}

std::shared_ptr<DispatchQueue> DispatchQueueUtils::transformation() {
    return sharedQueue(transformationSlot(), "orvane.promise.transformation");
}

} // namespace orvane

#include "OrvaneCommon/DispatchQueueUtils.hpp"

#include "platform/ForkSafeMutex.hpp"
#include "platform/Platform.hpp"
#include "platform/TaskRunner.hpp"
#include "platform/NoDestructor.hpp"

#include <cstdint>
#include <mutex>
#include <utility>

namespace orvane {
namespace {

struct SharedQueue {
    std::uint64_t generation = 0;
    std::shared_ptr<DispatchQueue> queue;
};

// The slots are never destroyed: a queue's thread may still run while the
// process exits, and work on it may ask for a queue.
std::shared_ptr<DispatchQueue> sharedQueue(SharedQueue& slot, const char* label) {
    // Locked within sections only, for a look at the slot or its change.
    static std::mutex mutex;
    // Read the platform first: its first use may install the defaults.
    auto services = platform::services();
    const auto generation = platform::generation();
    {
        platform::SectionLock lock(mutex);
        if (slot.queue && slot.generation >= generation) return slot.queue;
    }
    // The runner is made under no lock and within no section: the runners may
    // be the host's. When two threads make one at once, the first to finish
    // fills the slot and the other's queue goes.
    auto made = std::make_shared<DispatchQueue>(label, services->runners->createSerialRunner(label));
    // Released after the lock: destroying a queue joins its worker, whose
    // running work may be waiting for this lock.
    std::shared_ptr<DispatchQueue> released;
    platform::SectionLock lock(mutex);
    if (!slot.queue || slot.generation < generation) {
        released = std::exchange(slot.queue, std::move(made));
        slot.generation = generation;
    } else {
        released = std::move(made);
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

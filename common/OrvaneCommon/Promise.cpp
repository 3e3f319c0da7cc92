#include "OrvaneCommon/Promise.hpp"

#include "platform/Platform.hpp"
#include "platform/TaskRunner.hpp"

#include <cstdint>
#include <mutex>

namespace orvane {

PromiseError PromiseError::badInput(std::string message) {
    return PromiseError(Kind::badInput, std::move(message));
}

PromiseError PromiseError::cancelled(std::string message) {
    return PromiseError(Kind::cancelled, std::move(message));
}

PromiseError PromiseError::other(std::string message) {
    return PromiseError(Kind::other, std::move(message));
}

std::string PromiseError::text() const {
    switch (kind_) {
    case Kind::badInput: return message_.empty() ? "bad input" : "bad input: " + message_;
    case Kind::cancelled: return message_.empty() ? "cancelled" : "cancelled: " + message_;
    case Kind::other: break;
    }
    return message_;
}

std::shared_ptr<DispatchQueue> PromiseQueues::transformation() {
    static std::mutex mutex;
    static std::uint64_t generation = 0;
    static std::shared_ptr<DispatchQueue> queue;
    constexpr const char* label = "orvane.promise.transformation";
    // Read the platform first: its first use may install the defaults.
    auto services = platform::services();
    const auto current = platform::generation();
    // Declared before the lock, so released after it: destroying a queue joins
    // its worker, whose running work may be waiting for this lock.
    std::shared_ptr<DispatchQueue> replaced;
    std::lock_guard lock(mutex);
    if (!queue || generation != current) {
        replaced = std::move(queue);
        queue = std::make_shared<DispatchQueue>(label, services->runners->createSerialRunner(label));
        generation = current;
    }
    return queue;
}

} // namespace orvane

#include "platform/Platform.hpp"
#include "platform/ForkSafeMutex.hpp"
#include "platform/NoDestructor.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace platform {
namespace {

// Held only to swap or copy the pointer: nothing else is done under it.
// Never destroyed: the kit's threads may read the services while the process
// exits.
ForkSafeMutex& installMutex() {
    static NoDestructor<ForkSafeMutex> m(ForkRank::installedServices);
    return *m;
}
// Made while the library loads, before any thread could hold another
// fork-safe mutex.
[[maybe_unused]] ForkSafeMutex& installMutexMade = installMutex();

// Never destroyed: the kit's threads may read it while the process exits.
std::shared_ptr<const Services>& installed() {
    static NoDestructor<std::shared_ptr<const Services>> s;
    return *s;
}

std::atomic<std::uint64_t> installations{0};

} // namespace

void install(std::shared_ptr<const Services> services) {
    // Released after the lock: destroying the services the process had
    // waits for their threads, whose work may read the platform.
    std::shared_ptr<const Services> previous;
    {
        std::lock_guard lock(installMutex());
        previous = std::exchange(installed(), std::move(services));
        installations.fetch_add(1, std::memory_order_acq_rel);
    }
}

std::shared_ptr<const Services> installedServices() {
    std::lock_guard lock(installMutex());
    return installed();
}

std::shared_ptr<const Services> services() {
    auto current = installedServices();
    if (!current) {
        std::fputs("FATAL platform - no platform services are installed: call platform::linuxos::installServices() "
                   "at start-up (or build a platform::sim::World in a test) before using the kit\n",
                   stderr);
        std::abort();
    }
    return current;
}

std::uint64_t generation() {
    return installations.load(std::memory_order_acquire);
}

} // namespace platform

#include "platform/Platform.hpp"
#include "platform/NoDestructor.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex& installMutex() {
    static std::mutex m;
    return m;
}

// Never destroyed: the kit's threads may read it while the process exits.
std::shared_ptr<const Services>& installed() {
    static NoDestructor<std::shared_ptr<const Services>> s;
    return *s;
}

std::atomic<std::uint64_t> installations{0};

} // namespace

void install(std::shared_ptr<const Services> services) {
    std::lock_guard lock(installMutex());
    installed() = std::move(services);
    installations.fetch_add(1, std::memory_order_acq_rel);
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

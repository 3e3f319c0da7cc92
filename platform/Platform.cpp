#include "platform/Platform.hpp"

#include "platform/linux/LinuxServices.hpp"

#include <atomic>
#include <mutex>

namespace platform {
namespace {

std::mutex& installMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<const Services>& installed() {
    static std::shared_ptr<const Services> s;
    return s;
}

std::atomic<std::uint64_t> installations{0};

} // namespace

void install(std::shared_ptr<const Services> services) {
    std::lock_guard lock(installMutex());
    installed() = std::move(services);
    installations.fetch_add(1, std::memory_order_acq_rel);
}

std::shared_ptr<const Services> services() {
    std::lock_guard lock(installMutex());
    if (!installed()) {
        installed() = linuxos::makeDefaultServices();
        installations.fetch_add(1, std::memory_order_acq_rel);
    }
    return installed();
}

std::uint64_t generation() {
    return installations.load(std::memory_order_acquire);
}

} // namespace platform

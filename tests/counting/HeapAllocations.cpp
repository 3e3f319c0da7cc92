// The global operator new and delete of the programs that count heap
// allocations (see HeapAllocations.hpp).
#include "counting/HeapAllocations.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::uint64_t> allocations{0};
thread_local std::size_t failingFrom = 0;

void* allocate(std::size_t size, std::size_t alignment = 0) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (failingFrom != 0 && size >= failingFrom) throw std::bad_alloc();
    if (size == 0) size = 1;
    void* p = alignment ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                        : std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}

} // namespace

// Not inlined: g++ would otherwise see free() called on what operator new
// answered, and warn of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
    return allocate(size);
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace testsupport {

std::uint64_t heapAllocations() {
    return allocations.load(std::memory_order_relaxed);
}

void failAllocationsFrom(std::size_t bytes) {
    failingFrom = bytes;
}

} // namespace testsupport

#pragma once

#include <cstddef>
#include <cstdint>

namespace testsupport {

// The heap allocations made through the global operator new so far. A
// program that links OrvaneCountingNew gets a global operator new and delete
// that count (and otherwise use malloc and free): link it only into programs
// that count, such as a test program of its own or a benchmark.
std::uint64_t heapAllocations();

// From now on, on this thread, every allocation of at least `bytes` bytes
// throws std::bad_alloc (0: none does), for tests of what runs out of memory.
void failAllocationsFrom(std::size_t bytes);

} // namespace testsupport

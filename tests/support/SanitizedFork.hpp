#pragma once

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVANE_TEST_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORVANE_TEST_SANITIZED_ALLOCATOR 1
#endif
#endif

// Whether a child made by fork() while another thread of the parent
// allocates can allocate in turn. The C library's malloc takes its locks
// around fork(); the allocator of this Clang's AddressSanitizer and
// ThreadSanitizer runtimes does not, so such a child may block at its first
// allocation, in the sanitizer's own code. Tests that fork while the
// parent's threads work check their promise in the plain build alone, and
// say so when they skip.
#ifdef ORVANE_TEST_SANITIZED_ALLOCATOR
inline constexpr bool kForkWhileThreadsAllocate = false;
#else
inline constexpr bool kForkWhileThreadsAllocate = true;
#endif

inline constexpr const char* kSanitizedForkSkip =
    "the sanitizer runtime's allocator is not safe across fork() while another thread allocates: this promise is "
    "checked in the plain build";

} // namespace testsupport

#pragma once

#include <new>
#include <utility>

namespace platform {

// A T built in place and never destroyed. The process-wide objects that the
// kit's threads reach (shared queues and managers, the installed services,
// loggers, registries, cached statements) are held this way: a thread may
// still be running while the exit handlers destroy static objects, and an
// object it reaches must not go under it. Being trivially destructible, a
// function-local `static NoDestructor<T>` registers no destructor at all;
// what it holds lives to the end of the process and stays reachable.
template <class T>
class NoDestructor {
public:
    template <class... Args>
    explicit NoDestructor(Args&&... args) {
        ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
    }
    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;

    T& operator*() { return *get(); }
    const T& operator*() const { return *get(); }
    T* operator->() { return get(); }
    const T* operator->() const { return get(); }
    T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }
    const T* get() const { return std::launder(reinterpret_cast<const T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

} // namespace platform

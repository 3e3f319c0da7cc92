#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace platform {

// A move-only `void()` callable: the work a TaskRunner runs.
//
// A callable of up to inlineSize bytes whose move cannot throw is held inside
// the Task, so building, moving and running it allocates nothing; a larger one
// is moved into one heap block. The size fits a queue's wrapper: a pointer and
// the caller's std::function (which libstdc++'s std::function itself, holding
// 16 bytes inline, would put on the heap).
// Moving a Task leaves the source empty. Running an empty Task is undefined.
class Task {
public:
    static constexpr std::size_t inlineSize = 48;

    // Whether a callable of type F is held inside the Task.
    template <typename F>
    static constexpr bool storedInline =
        sizeof(F) <= inlineSize && alignof(F) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<F>;

    Task() noexcept = default;
    Task(std::nullptr_t) noexcept {}

    template <typename F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, Task> && !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
                 std::is_invocable_r_v<void, std::decay_t<F>&>)
    Task(F&& callable) {
        using Callable = std::decay_t<F>;
        if constexpr (storedInline<Callable>) {
            ::new (static_cast<void*>(storage_)) Callable(std::forward<F>(callable));
            invoke_ = [](void* self) { (*std::launder(static_cast<Callable*>(self)))(); };
            if constexpr (!std::is_trivially_copyable_v<Callable>) {
                manage_ = [](void* self, void* target) noexcept {
                    auto* held = std::launder(static_cast<Callable*>(self));
                    if (target) ::new (target) Callable(std::move(*held));
                    held->~Callable();
                };
            }
        } else {
            ::new (static_cast<void*>(storage_)) Callable*(new Callable(std::forward<F>(callable)));
            invoke_ = [](void* self) { (**std::launder(static_cast<Callable**>(self)))(); };
            manage_ = [](void* self, void* target) noexcept {
                auto** held = std::launder(static_cast<Callable**>(self));
                if (target) {
                    ::new (target) Callable*(*held);
                } else {
                    delete *held;
                }
            };
        }
    }

    Task(Task&& other) noexcept { take(other); }
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            take(other);
        }
        return *this;
    }
    Task& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    explicit operator bool() const noexcept { return invoke_ != nullptr; }

    // REQUIRES: the Task is not empty.
    void operator()() { invoke_(storage_); }

private:
    // Moves `self`'s callable into `target` (and destroys it in `self`), or
    // destroys it when `target` is null.
    using Manage = void (*)(void* self, void* target) noexcept;

    void take(Task& other) noexcept {
        if (!other.invoke_) return;
        if (other.manage_) {
            other.manage_(other.storage_, storage_);
        } else {
            std::memcpy(storage_, other.storage_, inlineSize); // trivially copyable: bytes are the value
        }
        invoke_ = other.invoke_;
        manage_ = other.manage_;
        other.invoke_ = nullptr;
        other.manage_ = nullptr;
    }
    void reset() noexcept {
        if (manage_) manage_(storage_, nullptr);
        invoke_ = nullptr;
        manage_ = nullptr;
    }

    alignas(std::max_align_t) unsigned char storage_[inlineSize];
    void (*invoke_)(void*) = nullptr;
    // Null for a callable that is trivially copyable (so trivially destructible).
    Manage manage_ = nullptr;
};

} // namespace platform

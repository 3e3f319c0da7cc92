#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>

namespace orvane {

// A type with its own equality and std::hash.
template <typename T>
concept SelfHashable = requires(const T& a, const T& b) {
    { a == b } -> std::convertible_to<bool>;
    { std::hash<T>{}(a) } -> std::convertible_to<std::size_t>;
};

// The identity of an object wrapped by a context type eraser, seen through
// its protocol P: two identities are equal when their objects have the same
// dynamic type and are equal under that type's own equality (operator== and
// std::hash when the wrapped type has them, object identity otherwise). The
// hash is the object's own hash (or its address's).
// A weak identity does not keep its object alive; once either object is
// gone, identities compare by address. Immutable.
template <typename P>
class ContextIdentity {
public:
    ContextIdentity() = default;

    template <std::derived_from<P> T>
    static ContextIdentity of(const std::shared_ptr<T>& object, bool holdStrongly) {
        ContextIdentity identity;
        if (!object) return identity;
        identity.type_ = std::type_index(typeid(*object));
        identity.address_ = dynamic_cast<const void*>(object.get());
        std::shared_ptr<const P> asProtocol = object;
        if (holdStrongly) {
            identity.strong_ = asProtocol;
        } else {
            identity.weak_ = asProtocol;
        }
        if constexpr (SelfHashable<T>) {
            identity.equals_ = [](const P& a, const P& b) {
                const auto* x = dynamic_cast<const T*>(&a);
                const auto* y = dynamic_cast<const T*>(&b);
                return x && y ? static_cast<bool>(*x == *y)
                              : dynamic_cast<const void*>(&a) == dynamic_cast<const void*>(&b);
            };
            identity.hasher_ = [](const P& object) {
                const auto* typed = dynamic_cast<const T*>(&object);
                return typed ? static_cast<std::size_t>(std::hash<T>{}(*typed))
                             : std::hash<const void*>{}(dynamic_cast<const void*>(&object));
            };
        }
        return identity;
    }

    friend bool operator==(const ContextIdentity& a, const ContextIdentity& b) {
        if (a.type_ != b.type_) return false;
        auto x = a.lock();
        auto y = b.lock();
        if (x && y && a.equals_) return a.equals_(*x, *y);
        return a.address_ == b.address_;
    }

    std::size_t hash() const {
        auto object = lock();
        if (object && hasher_) return hasher_(*object);
        return std::hash<const void*>{}(address_);
    }

private:
    std::shared_ptr<const P> lock() const { return strong_ ? strong_ : weak_.lock(); }

    std::type_index type_ = std::type_index(typeid(void));
    const void* address_ = nullptr;
    std::shared_ptr<const P> strong_;
    std::weak_ptr<const P> weak_;
    bool (*equals_)(const P&, const P&) = nullptr;
    std::size_t (*hasher_)(const P&) = nullptr;
};

} // namespace orvane

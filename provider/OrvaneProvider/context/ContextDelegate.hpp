#pragma once

#include <memory>

namespace orvane {

template <typename C>
class AnyContextProvider;

// Listens to a context provider whose contexts are of type C. Equality and
// hashing, where a wrapper or the host needs them, are the adopter's own
// operator== and std::hash when it has them, object identity otherwise.
template <typename C>
class ContextDelegate {
public:
    using MyContext = C;
    virtual ~ContextDelegate() = default;

    // A new context from `contextProvider`; `isNewState` is true when it
    // begins a new state, false when it continues the previous one. Called on
    // the provider's delivery thread.
    virtual void onContextUpdate(const AnyContextProvider<C>& contextProvider, const std::shared_ptr<C>& context,
                                 bool isNewState) = 0;
};

} // namespace orvane

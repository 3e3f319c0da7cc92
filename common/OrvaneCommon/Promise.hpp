#pragma once

#include "OrvaneCommon/DispatchQueue.hpp"
#include "OrvaneCommon/DispatchQueueUtils.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace orvane {

// The error a promise is rejected with: a value, never thrown.
class PromiseError {
public:
    enum class Kind {
        badInput,  // the input was not what the step takes (a download that is not bytes)
        cancelled, // the work was given up before it had an answer
        other,     // any other failure; the message says which
    };

    static PromiseError badInput(std::string message);
    static PromiseError cancelled(std::string message = {});
    static PromiseError other(std::string message);
    // A server that answered with a status other than success: of kind
    // other, the status kept beside the message.
    static PromiseError httpStatus(int statusCode, std::string message);

    Kind kind() const { return kind_; }
    const std::string& message() const { return message_; }
    // The server's HTTP status when the failure is one (httpStatus()), else
    // none.
    std::optional<int> httpStatusCode() const { return httpStatusCode_; }
    bool isCancelled() const { return kind_ == Kind::cancelled; }
    // "bad input: <message>", "cancelled: <message>" (without a message: "bad
    // input", "cancelled"), or the message alone.
    std::string text() const;

    bool operator==(const PromiseError&) const = default;

private:
    PromiseError(Kind kind, std::string message, std::optional<int> httpStatusCode = std::nullopt)
        : kind_(kind), message_(std::move(message)), httpStatusCode_(httpStatusCode) {}

    Kind kind_;
    std::string message_;
    std::optional<int> httpStatusCode_;
};

// The facility's own queues.
class PromiseQueues {
public:
    // The serial queue for heavy transformations (decoding, resizing) named
    // in map(): DispatchQueueUtils::transformation().
    static std::shared_ptr<DispatchQueue> transformation();
};

template <typename T>
class Promise;
template <typename T>
class PromiseResolver;

namespace promise_detail {

template <typename T>
using Outcome = std::variant<T, PromiseError>;

// The settle-once cell that a promise and its resolvers share.
//
// Waiters hold the states of the promises chained after this one, never the
// other way round: a chain that nobody settles is freed with its last handle.
template <typename T>
class State : public std::enable_shared_from_this<State<T>> {
public:
    using Callback = std::function<void(const Outcome<T>&)>;

    // Answers whether this call settled the state (false: it was settled).
    bool settle(Outcome<T> outcome) {
        std::vector<Waiter> ready;
        {
            std::lock_guard lock(mutex_);
            if (outcome_) return false;
            outcome_.emplace(std::move(outcome));
            ready.swap(waiters_);
        }
        for (auto& waiter : ready) deliver(std::move(waiter));
        return true;
    }

    // Calls `callback` with the outcome as work of `queue` once settled. A
    // null queue calls it on the settling thread (or here when settled): only
    // for the facility's own forwarding, which settles another state.
    void observe(std::shared_ptr<DispatchQueue> queue, Callback callback) {
        {
            std::lock_guard lock(mutex_);
            if (!outcome_) {
                waiters_.push_back(Waiter{std::move(queue), std::move(callback)});
                return;
            }
        }
        deliver(Waiter{std::move(queue), std::move(callback)});
    }

    // The outcome, once settled; never changes after that.
    const Outcome<T>* outcome() const {
        std::lock_guard lock(mutex_);
        return outcome_ ? &*outcome_ : nullptr;
    }

private:
    struct Waiter {
        std::shared_ptr<DispatchQueue> queue;
        Callback callback;
    };

    // REQUIRES: settled (the outcome is read without the lock: it is written
    // once, under the lock, before any waiter is delivered).
    void deliver(Waiter waiter) {
        if (!waiter.queue) {
            waiter.callback(*outcome_);
            return;
        }
        waiter.queue->async(
            [self = this->shared_from_this(), callback = std::move(waiter.callback)] { callback(*self->outcome_); });
    }

    mutable std::mutex mutex_;
    // Guarded by mutex_ until set.
    std::optional<Outcome<T>> outcome_;
    std::vector<Waiter> waiters_;
};

// Held by every copy of a promise's resolver: when the last copy goes with
// the promise unsettled, nobody can settle it any more, and it is rejected as
// cancelled.
template <typename T>
class ResolverHold {
public:
    explicit ResolverHold(std::shared_ptr<State<T>> state) : state(std::move(state)) {}
    ~ResolverHold() {
        state->settle(Outcome<T>(std::in_place_index<1>, PromiseError::cancelled("dropped before settling")));
    }
    ResolverHold(const ResolverHold&) = delete;
    ResolverHold& operator=(const ResolverHold&) = delete;

    const std::shared_ptr<State<T>> state;
};

template <typename T>
struct IsPromise : std::false_type {};
template <typename T>
struct IsPromise<Promise<T>> : std::true_type {};

// What map() makes of a step's result: a step that returns nothing gives a
// promise of std::monostate.
template <typename R>
using MapValue = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

} // namespace promise_detail

// Settles the promise it was made with. Copies share the promise; the first
// settlement of any of them wins, later ones are ignored. When the last copy
// goes and the promise is still pending, the promise is rejected with a
// cancelled error ("cancelled: dropped before settling"), so that its steps
// run and nothing waits for ever: work dropped with its queue settles its
// promise so. Thread-safe.
template <typename T>
class PromiseResolver {
public:
    // Answer whether this call settled the promise.
    bool fulfil(T value) const {
        return hold_->state->settle(promise_detail::Outcome<T>(std::in_place_index<0>, std::move(value)));
    }
    bool reject(PromiseError error) const {
        return hold_->state->settle(promise_detail::Outcome<T>(std::in_place_index<1>, std::move(error)));
    }

private:
    friend class Promise<T>;
    explicit PromiseResolver(std::shared_ptr<promise_detail::State<T>> state)
        : hold_(std::make_shared<promise_detail::ResolverHold<T>>(std::move(state))) {}

    std::shared_ptr<promise_detail::ResolverHold<T>> hold_;
};

// A value of T that arrives later, or an error: settled once.
//
//  1. A promise is fulfilled with a value or rejected with a PromiseError,
//     once; later settlements are ignored.
//  2. then, map, catchError and ensure run their step as work of the queue
//     they are given (default: the main queue), never inside the call, even
//     on a promise that is already settled.
//  3. Steps registered on one promise with one queue run in registration order.
//  4. A rejection skips then and map steps and reaches the next catchError
//     and ensure steps of the chain unchanged.
//  5. A promise whose every resolver is gone unsettled is rejected as
//     cancelled (see PromiseResolver); so is the next promise of a step that
//     never ran because its queue dropped it.
// Every operation may be called from any thread. REQUIRES: T is copyable
// (catchError and ensure hand the value on) and is not PromiseError.
template <typename T>
class Promise {
public:
    using Value = T;
    static_assert(!std::is_same_v<T, PromiseError>, "a promise's value is not an error");

    static Promise fulfilled(T value) {
        auto [promise, resolver] = pending();
        resolver.fulfil(std::move(value));
        return promise;
    }
    static Promise rejected(PromiseError error) {
        auto [promise, resolver] = pending();
        resolver.reject(std::move(error));
        return promise;
    }
    // A pending promise and the resolver that settles it.
    static std::pair<Promise, PromiseResolver<T>> pending() {
        auto state = std::make_shared<promise_detail::State<T>>();
        return {Promise(state), PromiseResolver<T>(state)};
    }

    bool isPending() const { return state_->outcome() == nullptr; }
    // The value once fulfilled, else none.
    std::optional<T> value() const {
        const auto* outcome = state_->outcome();
        if (!outcome || outcome->index() != 0) return std::nullopt;
        return std::get<0>(*outcome);
    }
    // The error once rejected, else none.
    std::optional<PromiseError> error() const {
        const auto* outcome = state_->outcome();
        if (!outcome || outcome->index() != 1) return std::nullopt;
        return std::get<1>(*outcome);
    }

    // Chains a step that answers another promise: the result settles as that
    // promise does. `step` takes const T& and answers a Promise<U>.
    template <typename F>
    auto then(F step, std::shared_ptr<DispatchQueue> on = DispatchQueueUtils::main()) const
        -> std::invoke_result_t<F&, const T&> {
        using Next = std::invoke_result_t<F&, const T&>;
        static_assert(promise_detail::IsPromise<Next>::value, "then() takes a step that answers a promise");
        using U = typename Next::Value;
        auto [next, resolver] = Next::pending();
        state_->observe(std::move(on), [step = std::move(step),
                                        resolver = resolver](const promise_detail::Outcome<T>& outcome) mutable {
            if (outcome.index() == 1) {
                resolver.reject(std::get<1>(outcome));
                return;
            }
            Next inner = step(std::get<0>(outcome));
            inner.state_->observe(nullptr, [resolver](const promise_detail::Outcome<U>& innerOutcome) {
                if (innerOutcome.index() == 0) {
                    resolver.fulfil(std::get<0>(innerOutcome));
                } else {
                    resolver.reject(std::get<1>(innerOutcome));
                }
            });
        });
        return next;
    }

    // Chains a step that transforms the value: `step` takes const T& and
    // answers the next value (nothing: std::monostate).
    template <typename F>
    auto map(F step, std::shared_ptr<DispatchQueue> on = DispatchQueueUtils::main()) const
        -> Promise<promise_detail::MapValue<std::invoke_result_t<F&, const T&>>> {
        using R = std::invoke_result_t<F&, const T&>;
        using U = promise_detail::MapValue<R>;
        static_assert(!promise_detail::IsPromise<R>::value, "a step that answers a promise goes to then()");
        auto [next, resolver] = Promise<U>::pending();
        state_->observe(std::move(on), [step = std::move(step),
                                        resolver = resolver](const promise_detail::Outcome<T>& outcome) mutable {
            if (outcome.index() == 1) {
                resolver.reject(std::get<1>(outcome));
            } else if constexpr (std::is_void_v<R>) {
                step(std::get<0>(outcome));
                resolver.fulfil(std::monostate{});
            } else {
                resolver.fulfil(step(std::get<0>(outcome)));
            }
        });
        return next;
    }

    // Runs `handler` with the error when this promise is rejected. Answers a
    // promise settled as this one, once the handler has run (or at once on
    // fulfilment).
    Promise catchError(std::function<void(const PromiseError&)> handler,
                       std::shared_ptr<DispatchQueue> on = DispatchQueueUtils::main()) const {
        auto [next, resolver] = pending();
        state_->observe(std::move(on),
                        [handler = std::move(handler), resolver = resolver](const promise_detail::Outcome<T>& outcome) {
                            if (outcome.index() == 1) {
                                if (handler) handler(std::get<1>(outcome));
                                resolver.reject(std::get<1>(outcome));
                            } else {
                                resolver.fulfil(std::get<0>(outcome));
                            }
                        });
        return next;
    }

    // Runs `block` on either outcome. Answers a promise settled as this one,
    // once the block has run.
    Promise ensure(std::function<void()> block, std::shared_ptr<DispatchQueue> on = DispatchQueueUtils::main()) const {
        auto [next, resolver] = pending();
        state_->observe(std::move(on),
                        [block = std::move(block), resolver = resolver](const promise_detail::Outcome<T>& outcome) {
                            if (block) block();
                            if (outcome.index() == 1) {
                                resolver.reject(std::get<1>(outcome));
                            } else {
                                resolver.fulfil(std::get<0>(outcome));
                            }
                        });
        return next;
    }

private:
    template <typename>
    friend class Promise;
    explicit Promise(std::shared_ptr<promise_detail::State<T>> state) : state_(std::move(state)) {}

    std::shared_ptr<promise_detail::State<T>> state_;
};

} // namespace orvane

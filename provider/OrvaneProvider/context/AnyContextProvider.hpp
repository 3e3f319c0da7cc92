/*
 * Type-erases a ContextProvider by capturing the shared_ptr in one std::function per operation at
 * construction. Each override calls its function only if it is set. A null base leaves every
 * function empty, so the wrapper does nothing, reports no context and reports not enabled.
 * Equality and hashing rest on the ContextIdentity in base_, so wrappers can be stored in lists
 * and hashed containers.
 */
#pragma once

#include "OrvaneProvider/context/AnyContextDelegate.hpp"
#include "OrvaneProvider/context/ContextIdentity.hpp"
#include "OrvaneProvider/context/ContextProvider.hpp"

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>

namespace orvane {

// A context provider of any type, as lists and notifications hold it. Each
// operation is forwarded unchanged to the wrapped provider (answers are read
// at call time, never captured). Holds the provider strongly. Equality and
// hashing as for AnyContextDelegate. Immutable; copies share the provider.
// Calls run on the caller's thread.
template <typename C>
class AnyContextProvider final : public ContextProvider<C> {
public:
    template <std::derived_from<ContextProvider<C>> T>
    explicit AnyContextProvider(std::shared_ptr<T> base) : base_(ContextIdentity<ContextProvider<C>>::of(base, true)) {
        // With a null base, the identity is still built, but every forwarding function stays
        // empty.
        if (!base) return;
        // Each lambda holds its own copy of the shared_ptr, so the wrapper and all its copies keep
        // the provider alive.
        start_ = [base] { base->start(); };
        stop_ = [base] { base->stop(); };
        getLastContext_ = [base] { return base->getLastContext(); };
        isEnabled_ = [base] { return base->isEnabled(); };
        registerContextListener_ = [base](const AnyContextDelegate<C>& delegate) {
            base->registerContextDelegate(delegate);
        };
        // Only a remove-all form is forwarded; single delegates cannot be unregistered through
        // this wrapper.
        unregisterContextListeners_ = [base] { base->unregisterContextDelegates(); };
        load_ = [base](std::shared_ptr<DataHolder> dataHolder) { base->load(std::move(dataHolder)); };
        save_ = [base](std::shared_ptr<DataHolder> dataHolder) { base->save(std::move(dataHolder)); };
    }

    void start() override {
        if (start_) start_();
    }
    void stop() override {
        if (stop_) stop_();
    }
    // An empty wrapper answers null.
    std::shared_ptr<C> getLastContext() const override { return getLastContext_ ? getLastContext_() : nullptr; }
    // An empty wrapper answers false.
    bool isEnabled() const override { return isEnabled_ && isEnabled_(); }
    void registerContextDelegate(const AnyContextDelegate<C>& delegate) override {
        if (registerContextListener_) registerContextListener_(delegate);
    }
    void unregisterContextDelegates() override {
        if (unregisterContextListeners_) unregisterContextListeners_();
    }
    void load(std::shared_ptr<DataHolder> dataHolder) override {
        if (load_) load_(std::move(dataHolder));
    }
    void save(std::shared_ptr<DataHolder> dataHolder) override {
        if (save_) save_(std::move(dataHolder));
    }

    std::size_t hashValue() const { return base_.hash(); }

    friend bool operator==(const AnyContextProvider& a, const AnyContextProvider& b) { return a.base_ == b.base_; }

private:
    std::function<void()> start_;
    std::function<void()> stop_;
    std::function<std::shared_ptr<C>()> getLastContext_;
    std::function<bool()> isEnabled_;
    std::function<void(const AnyContextDelegate<C>&)> registerContextListener_;
    std::function<void()> unregisterContextListeners_;
    std::function<void(std::shared_ptr<DataHolder>)> load_;
    std::function<void(std::shared_ptr<DataHolder>)> save_;
    // Used only by operator== and hashValue; the forwarding functions never read it.
    ContextIdentity<ContextProvider<C>> base_;
};

} // namespace orvane

// Lets wrappers serve as keys in unordered containers, with a hash that agrees with operator==
// because both use the identity.
template <typename C>
struct std::hash<orvane::AnyContextProvider<C>> {
    std::size_t operator()(const orvane::AnyContextProvider<C>& provider) const noexcept {
        return provider.hashValue();
    }
};

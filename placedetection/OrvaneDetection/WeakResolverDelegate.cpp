/*
 * Each callback locks the weak pointer and forwards only while the delegate lives; the hash, taken
 * at construction (0 for a null delegate), keeps the wrapper's identity after the delegate is
 * gone.
 */
#include "OrvaneDetection/WeakResolverDelegate.hpp"

namespace orvane {

WeakResolverDelegate::WeakResolverDelegate(const std::shared_ptr<ResolverDelegate>& delegate)
    : delegate_(delegate), hashValue_(delegate ? delegate->hashValue() : 0) {}

AnyResolverDelegate WeakResolverDelegate::wrap(const std::shared_ptr<ResolverDelegate>& delegate) {
    return AnyResolverDelegate(std::make_shared<WeakResolverDelegate>(delegate));
}

void WeakResolverDelegate::onResolvingInProgress() {
    if (auto delegate = delegate_.lock()) delegate->onResolvingInProgress();
}

void WeakResolverDelegate::onResolve(const std::shared_ptr<ResolverInfo>& resolverInfo) {
    if (auto delegate = delegate_.lock()) delegate->onResolve(resolverInfo);
}

} // namespace orvane

/*
 * Type-erases a resolver delegate. The constructor reads the delegate's hashValue once and
 * captures the delegate in two closures, and the forwarding methods only call those closures.
 * Later changes to the delegate's hash therefore never alter equality or hashing.
 */
#include "OrvaneProvider/AnyResolverDelegate.hpp"

namespace orvane {

AnyResolverDelegate::AnyResolverDelegate(std::shared_ptr<ResolverDelegate> delegate)
    : hashValue_(delegate ? delegate->hashValue() : 0),
      onResolvingInProgress_([delegate] {
          if (delegate) delegate->onResolvingInProgress();
      }),
      onResolve_([delegate](const std::shared_ptr<ResolverInfo>& info) {
          if (delegate) delegate->onResolve(info);
      }) {}

void AnyResolverDelegate::onResolvingInProgress() {
    onResolvingInProgress_();
}

void AnyResolverDelegate::onResolve(const std::shared_ptr<ResolverInfo>& resolverInfo) {
    onResolve_(resolverInfo);
}

} // namespace orvane

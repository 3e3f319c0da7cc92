/*
 * Routes every delegate read and write to either the platform's centre or the mock centre,
 * choosing on each call by an atomic flag. The holder is a never-destroyed singleton built while
 * the library loads.
 */
#include "OrvaneActions/utils/notification/NotificationDelegateHolder.hpp"

#include "OrvaneActions/utils/notification/MockNotificationCenter.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/Platform.hpp"
#include "platform/NoDestructor.hpp"

namespace orvane {

std::shared_ptr<NotificationDelegateHolder> NotificationDelegateHolder::shared() {
    // Never destroyed: the kit's threads may reach it while the process exits.
    static const platform::NoDestructor<std::shared_ptr<NotificationDelegateHolder>> holder(
        std::make_shared<NotificationDelegateHolder>());
    return *holder;
}

namespace {
// Made while the library loads, before any thread could fork.
[[maybe_unused]] const bool kHolderMadeAtLoad = (NotificationDelegateHolder::shared(), true);
} // namespace

std::shared_ptr<platform::NotificationCenter> NotificationDelegateHolder::platformCenter() {
    const auto services = platform::installedServices();
    // Null when no services are installed or they carry no notification centre.
    return services ? services->notifications : nullptr;
}

std::shared_ptr<platform::NotificationCenterDelegate> NotificationDelegateHolder::delegate() const {
    // The flag is read on every call, so a flip between delegate() and setDelegate() sends them to
    // different centres.
    if (!useNotificationCenter()) return MockNotificationCenter::shared()->delegate();
    const auto center = platformCenter();
    return center ? center->delegate() : nullptr;
}

void NotificationDelegateHolder::setDelegate(const std::shared_ptr<platform::NotificationCenterDelegate>& delegate) {
    if (!useNotificationCenter()) {
        MockNotificationCenter::shared()->setDelegate(delegate);
        return;
    }
    // With no platform centre, the delegate is dropped silently; the dispatcher's install step
    // warns about this case before it reaches here.
    if (const auto center = platformCenter()) center->setDelegate(delegate);
}

} // namespace orvane

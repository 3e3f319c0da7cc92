#include "OrvaneActions/utils/notification/NotificationDelegateHolder.hpp"

#include "OrvaneActions/utils/notification/MockNotificationCenter.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/Platform.hpp"

namespace orvane {

std::shared_ptr<NotificationDelegateHolder> NotificationDelegateHolder::shared() {
    static const auto holder = std::make_shared<NotificationDelegateHolder>();
    return holder;
}

std::shared_ptr<platform::NotificationCenter> NotificationDelegateHolder::platformCenter() {
    const auto services = platform::installedServices();
    return services ? services->notifications : nullptr;
}

std::shared_ptr<platform::NotificationCenterDelegate> NotificationDelegateHolder::delegate() const {
    if (!useNotificationCenter()) return MockNotificationCenter::shared()->delegate();
    const auto center = platformCenter();
    return center ? center->delegate() : nullptr;
}

void NotificationDelegateHolder::setDelegate(const std::shared_ptr<platform::NotificationCenterDelegate>& delegate) {
    if (!useNotificationCenter()) {
        MockNotificationCenter::shared()->setDelegate(delegate);
        return;
    }
    if (const auto center = platformCenter()) center->setDelegate(delegate);
}

} // namespace orvane

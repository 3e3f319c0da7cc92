/*
 * Checks that PushManager, used through PushManagerDelegate, does nothing with any relayed
 * callback. Each callback is called twice across two rounds. Afterwards there must be no log
 * entries and no queued work (runUntilIdle runs zero tasks). There must also be no keys in the
 * standard store, and the application support directory must be absent or empty.
 */
#include "OrvaneActions/notification/PushManager.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace ORVANE_UNITY_ID {

namespace {

// Every relayed callback, in any order and any number of times, leaves no
// trace: no log line, no queued work, no stored value, no file.
TEST(PushManagerTest, RelayedCallbacksHaveNoEffect) {
    platform::sim::World world;
    testsupport::ScopedLogCapture log;
    std::unique_ptr<orvane::PushManagerDelegate> manager = std::make_unique<orvane::PushManager>();
    // One local notification and one delivered notification are reused in every call, so only the
    // call order and repetition vary between rounds.
    const platform::LocalNotification local{"title", "body", nlohmann::json{{"k", 1}}, 12.0, "chime"};
    const platform::Notification delivered{platform::NotificationRequest{"id", {}, std::nullopt}, 3.0};
    for (int round = 0; round < 2; ++round) {
        manager->didReceive(platform::NotificationResponse{delivered});
        manager->willPresent(delivered);
        manager->handleAction(std::optional<std::string>{}, local);
        manager->didReceiveLocalNotification(local);
        manager->handleAction("open", nlohmann::json{{"aps", "x"}});
        manager->didReceiveRemoteNotification(nlohmann::json::object());
        manager->didFailToRegisterForRemoteNotificationsWithError(platform::NotificationError{3, "no network"});
        manager->didRegisterForUserNotifications(platform::Bytes{1, 2, 3});
    }
    EXPECT_TRUE(log->entries().empty());
    // The run count also proves no callback scheduled work for later.
    EXPECT_EQ(world.runUntilIdle(), 0u);
    EXPECT_TRUE(world.keyValueStores().standard()->keys().empty());
    const auto support = world.files().applicationSupportDirectory();
    EXPECT_TRUE(!std::filesystem::exists(support) || std::filesystem::is_empty(support));
}

} // namespace

} // namespace ORVANE_UNITY_ID

#include "VayloConnection/OptinManager.hpp"
#include "platform/MemoryKeyValueStores.hpp"

#include <gtest/gtest.h>

namespace ORVANE_UNITY_ID {

namespace {

using vaylo::Optin;
using vaylo::OptinManager;

struct CountingDelegate : vaylo::OptinDelegate {
    void onAllOptinsGiven() override { ++calls; }
    int calls = 0;
};

class OptinManagerTest : public ::testing::Test {
protected:
    platform::MemoryKeyValueStores stores;
    std::shared_ptr<platform::KeyValueStore> store = stores.standard();
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
};

TEST_F(OptinManagerTest, TheWaitEndsOnceWhenTheLastAnswerIsSet) {
    OptinManager manager(store);
    manager.registerOptinDelegate(delegate);
    EXPECT_TRUE(manager.isWaitingForOptins());
    manager.setOptinAccepted(Optin::userData, true);
    EXPECT_TRUE(manager.isWaitingForOptins());
    EXPECT_EQ(delegate->calls, 0);
    manager.setOptinAccepted(Optin::deviceStatus, false); // a refusal is an answer
    EXPECT_FALSE(manager.isWaitingForOptins());
    EXPECT_EQ(delegate->calls, 1);
    manager.setOptinAccepted(Optin::deviceStatus, true);
    manager.setWaitForOptins(false);
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_TRUE(manager.isOptinAccepted(Optin::userData));
    EXPECT_TRUE(manager.isOptinAccepted(Optin::deviceStatus));

    OptinManager relaunched(store); // answers are kept
    EXPECT_FALSE(relaunched.isWaitingForOptins());
    EXPECT_TRUE(relaunched.isOptinAccepted(Optin::userData));
}

TEST_F(OptinManagerTest, AHostThatDoesNotWaitEndsTheWaitAtOnce) {
    OptinManager manager(store);
    manager.registerOptinDelegate(delegate);
    manager.setWaitForOptins(false);
    EXPECT_FALSE(manager.isWaitingForOptins());
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_FALSE(manager.isOptinAccepted(Optin::userData));

    OptinManager notWaiting(store, false);
    notWaiting.registerOptinDelegate(delegate);
    notWaiting.setOptinAccepted(Optin::userData, true);
    notWaiting.setOptinAccepted(Optin::deviceStatus, true);
    EXPECT_EQ(delegate->calls, 1); // it never waited
}

TEST_F(OptinManagerTest, SendingIsAuthorizedUntilTheHostSaysOtherwiseAndTheAnswerIsKept) {
    OptinManager manager(store);
    EXPECT_TRUE(manager.isSendingAuthorized());
    manager.setSendingAuthorized(false);
    EXPECT_FALSE(OptinManager(store).isSendingAuthorized());
    store->set(OptinManager::keyOptinUserData, std::int64_t{1}); // not a Boolean: no answer
    EXPECT_FALSE(manager.isOptinAccepted(Optin::userData));
}

} // namespace

} // namespace ORVANE_UNITY_ID

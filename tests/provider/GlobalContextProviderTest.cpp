/*
 * Tests GlobalContextProvider, which owns a MotionContextProvider, registers itself as that
 * provider's listener and relays motion contexts to its own delegates. On a fresh install nothing
 * is relayed or saved until updateParameters has run; the first relayed update then stores a flag
 * in the DataHolder and applies it once. When the flag is already stored, updateParameters loads
 * the motion provider and relays its latest context at once. Each test drives a simulated World
 * whose motion source delivers activities, and the fixture registers a recording listener in its
 * constructor. The provider operations start, stop, load and save only log an error on the global
 * provider.
 */
#include "ProviderTestSupport.hpp"

#include "OrvaneCommon/DataHolder.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/MotionActivityManager.hpp"
#include "platform/sim/World.hpp"
#include "OrvaneProvider/PlaceContentResolver.hpp"
#include "OrvaneProvider/context/GlobalContextProvider.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <map>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::AnyContextDelegate;
using orvane::AnyContextProvider;
using orvane::GlobalContextProvider;
using orvane::MotionContext;
using orvane::MotionType;
using platform::MotionActivity;

// The key under which the global provider records that a motion context was saved once. Presetting
// it makes a test act as a later launch.
constexpr const char* flagKey = "com.td.globalContextProvider.isOneDataSave";

// Keeps Booleans in memory and counts apply().
class MemoryDataHolder final : public orvane::DataHolder {
public:
    bool contains(const std::string& key) const override { return booleans.count(key) > 0; }
    void remove(const std::string& key) override { booleans.erase(key); }
    void putBoolean(const std::string& key, bool value) override { booleans[key] = value; }
    // Reads are counted even though the method is const, hence the mutable counter; a missing key
    // reads as false.
    bool getBoolean(const std::string& key) const override {
        ++reads;
        auto found = booleans.find(key);
        return found != booleans.end() && found->second;
    }
    void putInt(const std::string&, std::int64_t) override {}
    std::int64_t getInt(const std::string&) const override { return 0; }
    void putDouble(const std::string&, double) override {}
    double getDouble(const std::string&) const override { return 0; }
    void putString(const std::string&, const std::string&) override {}
    std::optional<std::string> getString(const std::string&) const override { return std::nullopt; }
    void putStringArray(const std::string&, const std::vector<std::string>&) override {}
    std::optional<std::vector<std::string>> getStringArray(const std::string&) const override { return std::nullopt; }
    void saveCodableJson(const std::string&, const nlohmann::json&) override {}
    std::optional<nlohmann::json> loadCodableJson(const std::string&) const override { return std::nullopt; }
    // apply only counts calls, so a test can check how many times the provider committed.
    bool apply() override {
        ++applies;
        return true;
    }
    void clear() override { booleans.clear(); }

    std::map<std::string, bool> booleans;
    mutable int reads = 0;
    int applies = 0;
};

// The tests expect this sample to resolve to MotionType::WALKING.
MotionActivity walking() {
    MotionActivity sample;
    sample.walking = true;
    sample.confidence = 2;
    return sample;
}

// Builds the parameter objects updateParameters takes, varying only whether motion is enabled.
std::shared_ptr<orvane::ContextParameters> settings(bool motionEnabled) {
    return std::make_shared<orvane::ContextParameters>(std::make_shared<orvane::MotionParameters>(motionEnabled));
}

class GlobalContextProviderTest : public ::testing::Test {
protected:
    // Registering in the constructor means each test's listener hears every relay from the global
    // provider.
    GlobalContextProviderTest() { global->registerContextDelegate(AnyContextDelegate<MotionContext>(listener)); }
    // The wrappers a listener keeps hold the provider that holds the listener.
    ~GlobalContextProviderTest() override { listener->providers.clear(); }

    // Members are built in declaration order and destroyed in reverse, so the world outlives the
    // providers and holder and manager exist before create uses them.
    platform::sim::World world;
    std::shared_ptr<MemoryDataHolder> holder = std::make_shared<MemoryDataHolder>();
    std::shared_ptr<orvane::MotionActivityManager> manager = std::make_shared<orvane::MotionActivityManager>();
    std::shared_ptr<GlobalContextProvider> global = GlobalContextProvider::create(holder, manager);
    std::shared_ptr<providertest::RecordingContextDelegate> listener =
        std::make_shared<providertest::RecordingContextDelegate>();
};

TEST_F(GlobalContextProviderTest, FreshInstallRelaysOnlyAfterTheFirstSettings) {
    testsupport::ScopedLogCapture capture;
    auto motion = global->getMotionContextProvider();
    world.motion().pushActivity(walking()); // no updates running yet
    // Feeding the motion provider directly shows it keeps a context while the global provider
    // neither relays nor saves it.
    motion->update(std::make_shared<orvane::MotionProba>(walking()));
    EXPECT_TRUE(motion->getLastContext());   // kept by the motion provider...
    EXPECT_TRUE(listener->contexts.empty()); // ...but neither relayed
    EXPECT_TRUE(holder->booleans.empty());   // nor saved

    global->updateParameters(settings(true));
    EXPECT_EQ(capture->matching("motionProvider is started").size(), 1u);
    EXPECT_TRUE(world.motion().isUpdatingActivities());
    EXPECT_TRUE(listener->contexts.empty());
    EXPECT_TRUE(global->getIsUpdateParametersDone());

    world.advance(60);
    MotionActivity still;
    still.stationary = true;
    // This activity reaches the running updates, so it is relayed with flag true and causes the
    // single save: the key set and one apply.
    world.motion().pushActivity(still);
    EXPECT_TRUE(holder->booleans.at(flagKey));
    EXPECT_EQ(holder->applies, 1);
    ASSERT_EQ(listener->contexts.size(), 1u);
    // Pointer comparison: the listener got the motion provider's own context object.
    EXPECT_EQ(listener->contexts[0], motion->getLastContext()); // the same object
    EXPECT_EQ(listener->flags[0], true);
    // The provider handed to listeners is the global one.
    EXPECT_EQ(listener->providers[0], AnyContextProvider<MotionContext>(global));
    // Calling start through the relayed wrapper reaches the global provider, which only logs the
    // error.
    listener->providers[0].start();
    EXPECT_EQ(capture->matching("Must not be called at the GlobalContextProvider").size(), 1u);
}

TEST_F(GlobalContextProviderTest, DisabledSettingsStopTheMotionProvider) {
    testsupport::ScopedLogCapture capture;
    global->updateParameters(settings(false));
    EXPECT_EQ(capture->matching("motionProvider is stopped").size(), 1u);
    EXPECT_FALSE(capture->contains("motionProvider is started"));
    EXPECT_FALSE(global->getMotionContextProvider()->isEnabled());
}

TEST_F(GlobalContextProviderTest, ALaterLaunchLoadsStartsTwiceAndRelaysTheLatestContext) {
    testsupport::ScopedLogCapture capture;
    holder->booleans[flagKey] = true;
    auto motion = global->getMotionContextProvider();
    motion->update(std::make_shared<orvane::MotionProba>(walking()));

    global->updateParameters(settings(true));
    // With the flag stored, updateParameters starts the motion provider twice, once from loading
    // and once from the settings, and the simulated source counts both.
    EXPECT_EQ(capture->matching("motionProvider is started").size(), 2u); // load, then start
    EXPECT_EQ(world.motion().activityUpdateStartCount(), 2u);
    ASSERT_EQ(listener->contexts.size(), 1u);
    EXPECT_EQ(listener->contexts[0], motion->getLastContext());
    // The context relayed on load carries false, unlike the true of a live update.
    EXPECT_EQ(listener->flags[0], false);
}

TEST_F(GlobalContextProviderTest, ALaterLaunchWithoutAContextOrWithMotionDisabled) {
    testsupport::ScopedLogCapture capture;
    holder->booleans[flagKey] = true;
    global->updateParameters(settings(false));
    EXPECT_EQ(capture->matching("motionProvider is stopped").size(), 1u);
    EXPECT_FALSE(capture->contains("motionProvider is started"));
    // With motion disabled and no context fed, the stored flag alone relays nothing.
    EXPECT_TRUE(listener->contexts.empty()); // no latest context to tell
}

TEST_F(GlobalContextProviderTest, UnregisteringLeavesTheGlobalProviderAsTheOnlyMotionListener) {
    auto motion = global->getMotionContextProvider();
    auto direct = std::make_shared<providertest::RecordingContextDelegate>();
    motion->registerContextDelegate(AnyContextDelegate<MotionContext>(direct));
    // The global provider's own registration plus direct.
    EXPECT_EQ(motion->getContextListners().size(), 2u);

    // Clears the global provider's delegates and the motion provider's others, keeping the global
    // provider's own registration.
    global->unregisterContextDelegates();
    EXPECT_TRUE(global->getContextListeners().empty());
    const auto listeners = motion->getContextListners();
    ASSERT_EQ(listeners.size(), 1u);
    EXPECT_EQ(listeners[0], AnyContextDelegate<MotionContext>(global));

    global->updateParameters(settings(true));
    world.motion().pushActivity(walking());
    EXPECT_TRUE(direct->contexts.empty());
    EXPECT_TRUE(listener->contexts.empty());
    // The saved flag shows the global provider still hears the update although nobody is told.
    EXPECT_TRUE(holder->booleans.at(flagKey)); // the global provider still hears it
}

TEST_F(GlobalContextProviderTest, ProviderOperationsAreNotForTheGlobalProvider) {
    testsupport::ScopedLogCapture capture;
    global->start();
    global->stop();
    global->load(holder);
    global->save(holder);
    const auto lines = capture->matching("Must not be called at the GlobalContextProvider");
    // One error line per call, in call order, each naming this file and the function as listed
    // below.
    ASSERT_EQ(lines.size(), 4u);
    const std::vector<std::string> functions{"start()", "stop()", "load(dataHolder:)", "save(dataHolder:)"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].level, orvane::LogLevel::error);
        EXPECT_EQ(lines[i].file, "provider/OrvaneProvider/context/GlobalContextProvider");
        EXPECT_EQ(lines[i].function, functions[i]);
    }
    // The logged calls change nothing: the provider stays enabled and load read nothing from the
    // holder.
    EXPECT_TRUE(global->isEnabled());
    EXPECT_EQ(holder->reads, 0);
}

TEST_F(GlobalContextProviderTest, GlobalProvidersAreEqualByHashValue) {
    auto other = GlobalContextProvider::create(holder, manager);
    EXPECT_EQ(*global, *other);
    // The std::hash specialization agrees with == here.
    EXPECT_EQ(std::hash<GlobalContextProvider>{}(*global), std::hash<GlobalContextProvider>{}(*other));
    other->setHashValue(3);
    EXPECT_FALSE(*global == *other);
}

TEST_F(GlobalContextProviderTest, TheResolverSendsTheLatestMotionWithItsRequests) {
    auto provider = std::make_shared<providertest::FakeProvider>();
    auto resolver = orvane::PlaceContentResolver::create(provider);
    // The resolver becomes a second delegate, so it receives the walking context once updates run.
    global->registerContextDelegate(AnyContextDelegate<MotionContext>(resolver));
    global->updateParameters(settings(true));
    world.motion().pushActivity(walking());

    resolver->resolve(providertest::places({"a"}));
    ASSERT_EQ(provider->calls.size(), 1u);
    const auto& context = provider->calls[0].context;
    ASSERT_TRUE(context->getMotion());
    // The request carries the same pointer the global provider returns as its last context.
    EXPECT_EQ(context->getMotion(), global->getLastContext());
    EXPECT_EQ(context->getMotion()->getMostProbable()->getType(), MotionType::WALKING);
}

TEST_F(GlobalContextProviderTest, HealthCheckAndAppStatesReachTheMotionHealthCheckManager) {
    auto health = std::make_shared<providertest::RecordingHealthCheckManager>();
    global->setProximityHealthCheckManager(health);
    // On foreground, unavailable activity adds one health-check entry, and available activity
    // removes it.
    world.motion().setActivityAvailable(false);
    global->onAppInForeground();
    ASSERT_EQ(health->added.size(), 1u);
    world.motion().setActivityAvailable(true);
    global->onAppInForeground();
    EXPECT_EQ(health->removed.size(), 1u);
}

TEST_F(GlobalContextProviderTest, DroppingTheGlobalProviderReleasesBothProviders) {
    std::weak_ptr<GlobalContextProvider> watchGlobal = global;
    std::weak_ptr<orvane::MotionContextProvider> watchMotion = global->getMotionContextProvider();
    global->updateParameters(settings(true));
    // The fixture held the only outside pointer, so freeing it frees the global provider and its
    // motion provider. Nothing the running updates keep holds either of them alive.
    global.reset();
    EXPECT_TRUE(watchGlobal.expired());
    EXPECT_TRUE(watchMotion.expired());
    world.motion().pushActivity(walking()); // the live handler outlives them harmlessly
}

} // namespace

} // namespace ORVANE_UNITY_ID

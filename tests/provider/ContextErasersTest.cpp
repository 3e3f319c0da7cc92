/*
 * Exercises AnyContextDelegate and AnyContextProvider, the type-erasing wrappers for MotionContext
 * listeners and providers. Delegate wrappers must compare and hash by the object they wrap, even
 * when built through a base pointer. Provider wrappers defer to the wrapped type's own equality:
 * hashValue for global providers and identity for motion providers. Wrappers must forward each
 * call to the wrapped object when called, and a weak delegate wrapper must not keep its listener
 * alive. FakeContextProvider records what reaches it so that forwarding can be read back.
 */
#include "ProviderTestSupport.hpp"

#include "OrvaneCommon/DataHolderUserDefaults.hpp"
#include "OrvaneCommon/MotionActivityManager.hpp"
#include "platform/sim/World.hpp"
#include "OrvaneProvider/PlaceContentResolver.hpp"
#include "OrvaneProvider/context/AnyContextDelegate.hpp"
#include "OrvaneProvider/context/AnyContextProvider.hpp"
#include "OrvaneProvider/context/GlobalContextProvider.hpp"
#include "OrvaneProvider/context/MotionContextProvider.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::AnyContextDelegate;
using orvane::AnyContextProvider;
using orvane::MotionContext;

// Records each provider call in public fields: start and stop counts, registered delegates, and
// the holders last given to load and save. enabled and last are returned as they stand, so a test
// can change them after wrapping.
class FakeContextProvider final : public orvane::ContextProvider<MotionContext> {
public:
    void start() override { ++starts; }
    void stop() override { ++stops; }
    std::shared_ptr<MotionContext> getLastContext() const override { return last; }
    bool isEnabled() const override { return enabled; }
    void registerContextDelegate(const AnyContextDelegate<MotionContext>& delegate) override {
        listeners.push_back(delegate);
    }
    void unregisterContextDelegates() override { listeners.clear(); }
    void load(std::shared_ptr<orvane::DataHolder> dataHolder) override { loaded = dataHolder; }
    void save(std::shared_ptr<orvane::DataHolder> dataHolder) override { saved = dataHolder; }

    int starts = 0;
    int stops = 0;
    bool enabled = false;
    std::shared_ptr<MotionContext> last;
    std::vector<AnyContextDelegate<MotionContext>> listeners;
    std::shared_ptr<orvane::DataHolder> loaded;
    std::shared_ptr<orvane::DataHolder> saved;
};

// Each call makes a new context object, and EXPECT_EQ on these shared_ptrs compares pointers.
std::shared_ptr<MotionContext> motionContext() {
    return std::make_shared<MotionContext>(
        std::make_shared<orvane::MotionProba>(orvane::MotionType::STILL, std::nullopt, 50));
}

// Each test runs with its own simulated World alive for its whole duration.
class ContextErasersTest : public ::testing::Test {
protected:
    platform::sim::World world;
};

TEST_F(ContextErasersTest, DelegateWrappersOfOneObjectAreEqualAndHashAlike) {
    auto provider = std::make_shared<providertest::FakeProvider>();
    auto resolver = orvane::PlaceContentResolver::create(provider);
    auto otherResolver = orvane::PlaceContentResolver::create(provider);
    // c wraps a second resolver made from the same provider, so equality follows the wrapped
    // object, not what it was built from.
    AnyContextDelegate<MotionContext> a(resolver), b(resolver), c(otherResolver);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashValue(), b.hashValue());
    EXPECT_FALSE(a == c);
    std::unordered_set<AnyContextDelegate<MotionContext>> set{a, b, c};
    // Three inserts leave two elements, so hashValue agrees with ==.
    EXPECT_EQ(set.size(), 2u);
    // Wrapping through a base pointer still finds the same object.
    std::shared_ptr<orvane::ContextDelegate<MotionContext>> asBase = resolver;
    // The base pointer still points at the same resolver, so the new wrapper matches a.
    EXPECT_EQ(AnyContextDelegate<MotionContext>(asBase), a);
}

TEST_F(ContextErasersTest, ProvidersCompareByTheirOwnEquality) {
    auto manager = std::make_shared<orvane::MotionActivityManager>();
    auto holder = std::make_shared<orvane::DataHolderUserDefaults>();
    // Both global providers start with the same default hashValue, so their wrappers compare
    // equal.
    auto global = orvane::GlobalContextProvider::create(holder, manager);
    auto otherGlobal = orvane::GlobalContextProvider::create(holder, manager);
    auto motion = global->getMotionContextProvider();

    // Two global providers with the default hashValue 0 are equal.
    EXPECT_EQ(AnyContextProvider<MotionContext>(global), AnyContextProvider<MotionContext>(otherGlobal));
    EXPECT_EQ(AnyContextDelegate<MotionContext>(global), AnyContextDelegate<MotionContext>(otherGlobal));
    EXPECT_EQ(AnyContextProvider<MotionContext>(global).hashValue(),
              AnyContextProvider<MotionContext>(otherGlobal).hashValue());
    // Changing one hash value is enough to split them, which shows that global provider equality
    // comes from hashValue alone.
    otherGlobal->setHashValue(1);
    EXPECT_FALSE(AnyContextProvider<MotionContext>(global) == AnyContextProvider<MotionContext>(otherGlobal));

    // Different types are never equal; motion providers compare by identity.
    EXPECT_FALSE(AnyContextProvider<MotionContext>(global) == AnyContextProvider<MotionContext>(motion));
    EXPECT_EQ(AnyContextProvider<MotionContext>(motion), AnyContextProvider<MotionContext>(motion));
    // Each global provider owns its own motion provider, and distinct motion providers are
    // unequal.
    EXPECT_FALSE(AnyContextProvider<MotionContext>(motion) ==
                 AnyContextProvider<MotionContext>(otherGlobal->getMotionContextProvider()));
}

// Fields changed on the fake after wrapping show up on the next wrapper call, so the wrapper reads
// through to the fake rather than keeping a copy.
TEST_F(ContextErasersTest, ProviderWrapperForwardsEachCallAtCallTime) {
    auto fake = std::make_shared<FakeContextProvider>();
    AnyContextProvider<MotionContext> wrapper(fake);
    wrapper.start();
    EXPECT_EQ(fake->starts, 1);
    EXPECT_EQ(fake->stops, 0);
    wrapper.stop();
    EXPECT_EQ(fake->stops, 1);

    EXPECT_FALSE(wrapper.isEnabled());
    // The fake's last is still null here, so the wrapper returns an empty pointer.
    EXPECT_FALSE(wrapper.getLastContext());
    fake->enabled = true;
    fake->last = motionContext();
    EXPECT_TRUE(wrapper.isEnabled());
    EXPECT_EQ(wrapper.getLastContext(), fake->last);

    auto holder = std::make_shared<orvane::DataHolderUserDefaults>();
    wrapper.load(holder);
    wrapper.save(holder);
    EXPECT_EQ(fake->loaded, holder);
    EXPECT_EQ(fake->saved, holder);

    auto listener = std::make_shared<providertest::RecordingContextDelegate>();
    wrapper.registerContextDelegate(AnyContextDelegate<MotionContext>(listener));
    ASSERT_EQ(fake->listeners.size(), 1u);
    // What reaches the fake is a wrapper equal to a fresh one of the same listener.
    EXPECT_EQ(fake->listeners[0], AnyContextDelegate<MotionContext>(listener));
    wrapper.unregisterContextDelegates();
    EXPECT_TRUE(fake->listeners.empty());
}

TEST_F(ContextErasersTest, DelegateWrapperPassesItsArgumentsUnchanged) {
    auto listener = std::make_shared<providertest::RecordingContextDelegate>();
    auto source = std::make_shared<FakeContextProvider>();
    auto context = motionContext();
    AnyContextDelegate<MotionContext> wrapper(listener);
    wrapper.onContextUpdate(AnyContextProvider<MotionContext>(source), context, false);
    wrapper.onContextUpdate(AnyContextProvider<MotionContext>(source), context, true);
    ASSERT_EQ(listener->contexts.size(), 2u);
    EXPECT_EQ(listener->contexts[0], context);
    // Both calls arrive in order with the same context pointer and their own flag. The provider
    // argument equals a new wrapper of the same source.
    EXPECT_EQ(listener->flags, (std::vector<bool>{false, true}));
    EXPECT_EQ(listener->providers[0], AnyContextProvider<MotionContext>(source));
}

TEST_F(ContextErasersTest, WeakDelegateWrapperDoesNotKeepItsListenerAlive) {
    auto listener = std::make_shared<providertest::RecordingContextDelegate>();
    std::weak_ptr<providertest::RecordingContextDelegate> watch = listener;
    auto strong = AnyContextDelegate<MotionContext>(listener);
    auto weak = AnyContextDelegate<MotionContext>::weak(listener);
    // A weak wrapper equals a strong one of the same listener.
    EXPECT_EQ(weak, strong);
    weak.onContextUpdate(AnyContextProvider<MotionContext>(std::make_shared<FakeContextProvider>()), motionContext(),
                         true);
    EXPECT_EQ(listener->flags.size(), 1u);

    listener.reset();
    // Resetting drops only the test's own pointer, and the copy inside strong keeps the listener.
    EXPECT_FALSE(watch.expired()); // `strong` still holds it

    auto alone = std::make_shared<providertest::RecordingContextDelegate>();
    std::weak_ptr<providertest::RecordingContextDelegate> watchAlone = alone;
    // Here only a weak wrapper refers to the listener, so resetting alone destroys it.
    auto onlyWeak = AnyContextDelegate<MotionContext>::weak(alone);
    alone.reset();
    EXPECT_TRUE(watchAlone.expired()); // the weak wrapper let it go
    // Its listener is gone: the call does nothing (and does not crash).
    onlyWeak.onContextUpdate(AnyContextProvider<MotionContext>(std::make_shared<FakeContextProvider>()),
                             motionContext(), true);
}

} // namespace

} // namespace ORVANE_UNITY_ID

/*
 * Checks the wrappers that hold a shared object by one delegate or detection-manager protocol and
 * pass each call on to it. Two fakes do the recording. RecordingDelegate adopts all five delegate
 * protocols and logs each call's name and last arguments. RecordingDetectionManager writes into a
 * DetectionManagerRecord that it shares with the test. The tests cover forwarded arguments and
 * call order, equality and hashing by the address of the whole wrapped object, empty and expired
 * wrappers that forward nothing, wrappers of wrappers, and weak versus strong holding. A typed
 * suite repeats the identity checks for all six wrapper types, with the WrapperKind
 * specializations supplying each type's object and a sample call.
 */
#include "OrvaneCommon/AnyDetectionManager.hpp"
#include "OrvaneCommon/AnyInProximityInBackgroundDelegate.hpp"
#include "OrvaneCommon/AnyInProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/AnyPlaceInProximityDelegate.hpp"
#include "OrvaneCommon/AnyPlaceInProximityInBackgroundDelegate.hpp"
#include "OrvaneCommon/AnyPlaceInProximityInForegroundDelegate.hpp"

#include "support/RecordingHealthCheckManager.hpp"
#include "support/TestContent.hpp"
#include "support/TestPlace.hpp"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::AnyDetectionManager;
using orvane::AnyInProximityInBackgroundDelegate;
using orvane::AnyInProximityInForegroundDelegate;
using orvane::AnyPlaceInProximityDelegate;
using orvane::AnyPlaceInProximityInBackgroundDelegate;
using orvane::AnyPlaceInProximityInForegroundDelegate;
using orvane::PlaceContentPtr;
using orvane::PlacePtr;
using testsupport::RecordingHealthCheckManager;
using testsupport::TestContent;
using testsupport::TestPlace;

// A polymorphic first base, so that the protocol parts of the fakes below do
// not sit at the start of the object: a protocol pointer then differs from the
// object's address.
class Unrelated {
public:
    virtual ~Unrelated() = default;
    int padding = 0;
};

// One object adopting every delegate protocol, recording what reaches it.
class RecordingDelegate : public Unrelated,
                          public orvane::PlaceInProximityDelegate,
                          public orvane::PlaceInProximityInForegroundDelegate,
                          public orvane::PlaceInProximityInBackgroundDelegate,
                          public orvane::InProximityInForegroundDelegate,
                          public orvane::InProximityInBackgroundDelegate {
public:
    // Goes through record, so the call name and a copy of the list land in calls and lastPlaces
    // together.
    void placesInProximity(const std::vector<PlacePtr>& places) override { record("places", places); }
    void placesInProximityInForeground(const AnyDetectionManager& detectionManager,
                                       const std::vector<PlacePtr>& places) override {
        record("foregroundPlaces", places);
        // Keeps a copy of the wrapper it received, so a test can compare it with the one it passed
        // in.
        lastDetectionManager = detectionManager;
    }
    void placesInProximityInBackground(const AnyDetectionManager& detectionManager,
                                       const std::vector<PlacePtr>& places) override {
        record("backgroundPlaces", places);
        lastDetectionManager = detectionManager;
    }
    void proximityContentsInForeground(const std::vector<PlaceContentPtr>& contents) override {
        calls.push_back("foregroundContents");
        lastContents = contents;
    }
    void proximityContentsInBackground(const std::vector<PlaceContentPtr>& contents) override {
        calls.push_back("backgroundContents");
        lastContents = contents;
    }

    // Names in arrival order; tests compare the whole sequence, so both a missing call and an
    // extra call fail.
    std::vector<std::string> calls;
    std::vector<PlacePtr> lastPlaces;
    std::vector<PlaceContentPtr> lastContents;
    // Stays empty until a foreground or background place call arrives.
    std::optional<AnyDetectionManager> lastDetectionManager;

private:
    void record(const char* call, const std::vector<PlacePtr>& places) {
        calls.push_back(call);
        lastPlaces = places;
    }
};

// Held by shared_ptr apart from the manager, so what was recorded can still be read after the
// manager is destroyed. The parameters are kept as std::any so a test can any_cast them back to
// the type it passed.
struct DetectionManagerRecord {
    std::vector<std::string> calls;
    std::vector<AnyPlaceInProximityInForegroundDelegate> foregroundDelegates;
    std::vector<AnyPlaceInProximityInBackgroundDelegate> backgroundDelegates;
    std::shared_ptr<orvane::ProximityHealthCheckManager> healthCheckManager;
    std::any parameters;
};

// Records into a record that outlives it, so that calls after its death would show.
class RecordingDetectionManager : public Unrelated, public orvane::DetectionManager {
public:
    explicit RecordingDetectionManager(std::shared_ptr<DetectionManagerRecord> record) : record_(std::move(record)) {}

    void registerPlaceInProximityInForeground(const AnyPlaceInProximityInForegroundDelegate& delegate) override {
        record_->calls.push_back("registerForeground");
        record_->foregroundDelegates.push_back(delegate);
    }
    void registerPlaceInProximityInBackground(const AnyPlaceInProximityInBackgroundDelegate& delegate) override {
        record_->calls.push_back("registerBackground");
        record_->backgroundDelegates.push_back(delegate);
    }
    void onAppInForeground() override { record_->calls.push_back("foreground"); }
    void onAppInBackground() override { record_->calls.push_back("background"); }
    void setProximityHealthCheckManager(std::shared_ptr<orvane::ProximityHealthCheckManager> manager) override {
        record_->calls.push_back("healthCheck");
        record_->healthCheckManager = std::move(manager);
    }
    void reset() override { record_->calls.push_back("reset"); }
    void updateParameters(const std::any& parameters) override {
        record_->calls.push_back("parameters");
        record_->parameters = parameters;
    }

private:
    std::shared_ptr<DetectionManagerRecord> record_;
};

// Each call makes a new manager with its own record, so two results are always different objects
// and their wrappers compare unequal.
std::shared_ptr<RecordingDetectionManager> makeManager() {
    return std::make_shared<RecordingDetectionManager>(std::make_shared<DetectionManagerRecord>());
}

// Vector equality compares shared_ptrs by pointer, so a match proves the same place objects were
// forwarded, not equal copies.
const std::vector<PlacePtr> kPlaces{std::make_shared<TestPlace>("a"), std::make_shared<TestPlace>("b")};

TEST(ProximityDelegatesTest, PlaceWrappersForwardTheSameListAndDetectionManager) {
    auto delegate = std::make_shared<RecordingDelegate>();
    auto detectionManager = makeManager();
    // A weak hold does not own the manager; the local detectionManager keeps it alive for the
    // whole test.
    AnyDetectionManager manager(detectionManager, AnyDetectionManager::Hold::weak);

    AnyPlaceInProximityDelegate(delegate).placesInProximity(kPlaces);
    EXPECT_EQ(delegate->lastPlaces, kPlaces);
    AnyPlaceInProximityInForegroundDelegate(delegate).placesInProximityInForeground(manager, {kPlaces[1]});
    EXPECT_EQ(delegate->lastPlaces, std::vector<PlacePtr>{kPlaces[1]});
    // Comparing the optional with a value is true only when it is engaged and equal, so this also
    // proves a manager was recorded.
    EXPECT_TRUE(delegate->lastDetectionManager == manager);
    // An empty list must still be forwarded, replacing the previous one-element lastPlaces.
    AnyPlaceInProximityInBackgroundDelegate(delegate).placesInProximityInBackground(manager, {});
    EXPECT_TRUE(delegate->lastPlaces.empty());

    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"places", "foregroundPlaces", "backgroundPlaces"}));
}

TEST(ProximityDelegatesTest, ContentWrappersForwardTheSameContents) {
    auto delegate = std::make_shared<RecordingDelegate>();
    // The two contents are built from equal arguments but are distinct objects, so the pointer
    // comparison below tells contents[1] apart from contents[0].
    const std::vector<PlaceContentPtr> contents{std::make_shared<TestContent>("p", "c"),
                                                std::make_shared<TestContent>("p", "c")};

    AnyInProximityInForegroundDelegate(delegate).proximityContentsInForeground(contents);
    EXPECT_EQ(delegate->lastContents, contents);
    AnyInProximityInBackgroundDelegate(delegate).proximityContentsInBackground({contents[1]});
    EXPECT_EQ(delegate->lastContents, std::vector<PlaceContentPtr>{contents[1]});

    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"foregroundContents", "backgroundContents"}));
}

TEST(ProximityDelegatesTest, DetectionManagerWrapperForwardsEveryOperation) {
    auto record = std::make_shared<DetectionManagerRecord>();
    // The temporary shared_ptr has no other owner, so these calls reach the manager only because a
    // wrapper built without a Hold argument owns it (see AStrongWrapperKeepsItsManagerAlive).
    AnyDetectionManager wrapper(std::make_shared<RecordingDetectionManager>(record));
    auto delegate = std::make_shared<RecordingDelegate>();
    auto healthCheck = std::make_shared<RecordingHealthCheckManager>();
    // Passed inside std::any. any_cast to a pointer returns nullptr on a type mismatch, so the
    // checks below test both the type and the identity of what arrived.
    auto parameters = std::make_shared<std::string>("settings");

    wrapper.registerPlaceInProximityInForeground(AnyPlaceInProximityInForegroundDelegate(delegate));
    wrapper.registerPlaceInProximityInBackground(AnyPlaceInProximityInBackgroundDelegate(delegate));
    wrapper.onAppInForeground();
    wrapper.onAppInBackground();
    wrapper.setProximityHealthCheckManager(healthCheck);
    wrapper.updateParameters(parameters);
    wrapper.reset();

    EXPECT_EQ(record->calls, (std::vector<std::string>{"registerForeground", "registerBackground", "foreground",
                                                       "background", "healthCheck", "parameters", "reset"}));
    ASSERT_EQ(record->foregroundDelegates.size(), 1U);
    EXPECT_EQ(record->foregroundDelegates[0].get().get(), delegate.get());
    ASSERT_EQ(record->backgroundDelegates.size(), 1U);
    EXPECT_EQ(record->backgroundDelegates[0].get().get(), delegate.get());
    EXPECT_EQ(record->healthCheckManager, healthCheck);
    auto* received = std::any_cast<std::shared_ptr<std::string>>(&record->parameters);
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(*received, parameters);
}

TEST(ProximityDelegatesTest, DetectionManagerWrapperRelaysTheAppStateFromAnAppStateList) {
    auto record = std::make_shared<DetectionManagerRecord>();
    // Stored as shared_ptr<AppStateDelegate>, so the calls go only through that base interface of
    // AnyDetectionManager.
    std::vector<std::shared_ptr<orvane::AppStateDelegate>> appStateDelegates{
        std::make_shared<AnyDetectionManager>(std::make_shared<RecordingDetectionManager>(record))};

    for (auto& delegate : appStateDelegates) delegate->onAppInBackground();
    for (auto& delegate : appStateDelegates) delegate->onAppInForeground();

    // Background is sent first. Finding it first in the record shows each state change reaches the
    // inner manager as sent.
    EXPECT_EQ(record->calls, (std::vector<std::string>{"background", "foreground"}));
}

// Equality, hashing and set membership, the same for every wrapper.
template <typename Wrapper>
struct WrapperKind;

// One RecordingDelegate serves all five delegate wrappers because it adopts every protocol.
std::shared_ptr<RecordingDelegate> makeDelegate() {
    return std::make_shared<RecordingDelegate>();
}

template <>
struct WrapperKind<AnyPlaceInProximityDelegate> {
    static auto make() { return makeDelegate(); }
    static void forward(AnyPlaceInProximityDelegate& w) { w.placesInProximity(kPlaces); }
};
template <>
struct WrapperKind<AnyPlaceInProximityInForegroundDelegate> {
    static auto make() { return makeDelegate(); }
    static void forward(AnyPlaceInProximityInForegroundDelegate& w) {
        // Passes an empty manager wrapper as the argument; the wrapper under test is w.
        w.placesInProximityInForeground(AnyDetectionManager(nullptr), kPlaces);
    }
};
template <>
struct WrapperKind<AnyPlaceInProximityInBackgroundDelegate> {
    static auto make() { return makeDelegate(); }
    static void forward(AnyPlaceInProximityInBackgroundDelegate& w) {
        w.placesInProximityInBackground(AnyDetectionManager(nullptr), kPlaces);
    }
};
template <>
struct WrapperKind<AnyInProximityInForegroundDelegate> {
    static auto make() { return makeDelegate(); }
    static void forward(AnyInProximityInForegroundDelegate& w) { w.proximityContentsInForeground({}); }
};
template <>
struct WrapperKind<AnyInProximityInBackgroundDelegate> {
    static auto make() { return makeDelegate(); }
    static void forward(AnyInProximityInBackgroundDelegate& w) { w.proximityContentsInBackground({}); }
};
template <>
struct WrapperKind<AnyDetectionManager> {
    static auto make() { return makeManager(); }
    // Makes two calls, so an empty manager wrapper must drop more than one kind of operation.
    static void forward(AnyDetectionManager& w) {
        w.onAppInForeground();
        w.reset();
    }
};

template <typename Wrapper>
class WrapperIdentityTest : public ::testing::Test {};

using Wrappers = ::testing::Types<AnyPlaceInProximityDelegate, AnyPlaceInProximityInForegroundDelegate,
                                  AnyPlaceInProximityInBackgroundDelegate, AnyInProximityInForegroundDelegate,
                                  AnyInProximityInBackgroundDelegate, AnyDetectionManager>;
// Each TYPED_TEST below runs once for every type in Wrappers.
TYPED_TEST_SUITE(WrapperIdentityTest, Wrappers);

TYPED_TEST(WrapperIdentityTest, EqualAndHashAlikeExactlyWhenWrappingTheSameObject) {
    // Two separate objects: a and alsoA wrap first, and b wraps second.
    auto first = WrapperKind<TypeParam>::make();
    auto second = WrapperKind<TypeParam>::make();
    // Compiles only if every wrapper type has a std::hash specialization.
    const std::hash<TypeParam> hash;

    TypeParam a(first), alsoA(first), b(second);
    EXPECT_TRUE(a == alsoA);
    EXPECT_EQ(hash(a), hash(alsoA));
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);

    // The identity is the whole object, not the protocol part it was given by.
    EXPECT_EQ(a.identity(), static_cast<const void*>(first.get()));

    // Copy construction and then copy assignment; equality must follow the source each time.
    TypeParam copy = b;
    EXPECT_TRUE(copy == b);
    copy = a;
    EXPECT_TRUE(copy == a);

    // Four elements collapse to two: a, alsoA and copy (now equal to a) form one key, and b forms
    // the other.
    std::unordered_set<TypeParam> set{a, b, alsoA, copy};
    EXPECT_EQ(set.size(), 2U);
    // A wrapper constructed fresh from first finds the existing entry, so hash and equality depend
    // on the wrapped object, not on the wrapper instance.
    EXPECT_EQ(set.count(TypeParam(first)), 1U);
}

TYPED_TEST(WrapperIdentityTest, AWrapperOfNothingForwardsNothing) {
    // An empty wrapper must accept a forwarded call, still hold nothing afterwards, equal another
    // empty wrapper and differ from a non-empty one.
    TypeParam empty(nullptr);
    WrapperKind<TypeParam>::forward(empty);
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_TRUE(empty == TypeParam(nullptr));
    EXPECT_FALSE(empty == TypeParam(WrapperKind<TypeParam>::make()));
}

TEST(ProximityDelegatesTest, WrappersOfOneObjectShareItsIdentityWhateverTheProtocol) {
    auto delegate = std::make_shared<RecordingDelegate>();
    // The address of the whole RecordingDelegate, which all five protocol wrappers must report.
    const void* object = delegate.get();

    EXPECT_EQ(AnyPlaceInProximityDelegate(delegate).identity(), object);
    EXPECT_EQ(AnyPlaceInProximityInForegroundDelegate(delegate).identity(), object);
    EXPECT_EQ(AnyPlaceInProximityInBackgroundDelegate(delegate).identity(), object);
    EXPECT_EQ(AnyInProximityInForegroundDelegate(delegate).identity(), object);
    EXPECT_EQ(AnyInProximityInBackgroundDelegate(delegate).identity(), object);
    // The protocol parts really are elsewhere in the object.
    EXPECT_NE(static_cast<const void*>(static_cast<orvane::InProximityInBackgroundDelegate*>(delegate.get())), object);
}

TEST(ProximityDelegatesTest, DetectionManagerWrappersFromDifferentRoutesAreOneKey) {
    auto manager = makeManager();
    // Upcasts to AppStateDelegate and casts back with dynamic_pointer_cast, so recovered reaches
    // the same object by a different pointer route.
    std::shared_ptr<orvane::AppStateDelegate> asAppState = manager;
    auto recovered = std::dynamic_pointer_cast<orvane::DetectionManager>(asAppState);
    ASSERT_NE(recovered, nullptr);

    AnyDetectionManager strong(manager);
    AnyDetectionManager weak(manager, AnyDetectionManager::Hold::weak);
    AnyDetectionManager fromCast(recovered, AnyDetectionManager::Hold::weak);
    AnyDetectionManager other(makeManager());
    // Strong and weak wrappers of one object compare equal, so the kind of hold takes no part in
    // equality.
    EXPECT_TRUE(strong == weak);
    EXPECT_TRUE(strong == fromCast);

    // A merger keeps each detection manager's latest report under its wrapper.
    std::unordered_map<AnyDetectionManager, std::vector<PlacePtr>> reports;
    // Trace of the map: strong stores kPlaces, and other adds a second key. Then weak replaces
    // strong's entry with {a}, and fromCast appends b, giving {a, b}, which equals kPlaces again.
    reports[strong] = kPlaces;
    reports[other] = {};
    reports[weak] = {kPlaces[0]};
    reports[fromCast].push_back(kPlaces[1]);

    ASSERT_EQ(reports.size(), 2U);
    EXPECT_EQ(reports.at(strong), kPlaces);
    EXPECT_TRUE(reports.at(other).empty());
}

TEST(ProximityDelegatesTest, AWrapperOfAWrapperForwardsThroughAndTakesTheInnerWrapperAsItsObject) {
    auto delegate = std::make_shared<RecordingDelegate>();
    // The inner wrapper is itself the delegate object handed to outer.
    auto inner = std::make_shared<AnyPlaceInProximityInForegroundDelegate>(delegate);
    AnyPlaceInProximityInForegroundDelegate outer(inner);
    AnyDetectionManager manager(makeManager());

    outer.placesInProximityInForeground(manager, kPlaces);

    // A single recorded call shows the call passed through both layers exactly once.
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"foregroundPlaces"});
    EXPECT_EQ(delegate->lastPlaces, kPlaces);
    EXPECT_EQ(outer.identity(), static_cast<const void*>(inner.get()));
    EXPECT_TRUE(outer == AnyPlaceInProximityInForegroundDelegate(inner));
    // Outer reaches the same delegate but is keyed by inner, so it differs from a direct wrapper
    // of that delegate.
    EXPECT_FALSE(outer == AnyPlaceInProximityInForegroundDelegate(delegate));

    // Likewise for a detection manager handed around already wrapped.
    auto innerManager = std::make_shared<AnyDetectionManager>(makeManager());
    AnyDetectionManager outerManager(innerManager);
    outerManager.onAppInForeground();
    // As with delegates, a manager wrapper wrapping another wrapper takes the inner wrapper's
    // address as its identity.
    EXPECT_EQ(outerManager.identity(), static_cast<const void*>(innerManager.get()));
}

// A facade that owns a component which carries the facade's identity, as the
// beacon detection manager owns its notifiers.
class OwningFacade : public RecordingDetectionManager {
public:
    using RecordingDetectionManager::RecordingDetectionManager;
    // Optional so that the component's wrapper can be emplaced after the facade is owned by a
    // shared_ptr, which the weak hold needs.
    std::optional<AnyDetectionManager> heldByComponent;
};

TEST(ProximityDelegatesTest, AWeakWrapperLetsItsManagerGoAndThenForwardsNothing) {
    auto record = std::make_shared<DetectionManagerRecord>();
    auto facade = std::make_shared<OwningFacade>(record);
    std::weak_ptr<OwningFacade> watch = facade;
    // The weak hold keeps this from becoming a cycle: a strong one would make the facade own a
    // wrapper that owns the facade.
    facade->heldByComponent.emplace(facade, AnyDetectionManager::Hold::weak);
    // Copies keep the weak hold; stillEqual and hashBefore are taken now so they can be compared
    // after the facade dies.
    AnyDetectionManager weak = *facade->heldByComponent;
    AnyDetectionManager stillEqual = weak;
    const auto hashBefore = std::hash<AnyDetectionManager>{}(weak);

    EXPECT_TRUE(weak.isWeak());
    weak.onAppInForeground();
    EXPECT_EQ(record->calls, std::vector<std::string>{"foreground"});

    // Drops the only strong reference.
    facade.reset();
    EXPECT_TRUE(watch.expired()); // no cycle through the component's wrapper

    EXPECT_EQ(weak.get(), nullptr);
    weak.onAppInBackground();
    weak.registerPlaceInProximityInForeground(AnyPlaceInProximityInForegroundDelegate(nullptr));
    weak.registerPlaceInProximityInBackground(AnyPlaceInProximityInBackgroundDelegate(nullptr));
    weak.setProximityHealthCheckManager(nullptr);
    weak.updateParameters(std::any(1));
    weak.reset();
    // The record outlives the manager, so any call forwarded after expiry would show up here; it
    // still holds only the first call.
    EXPECT_EQ(record->calls, std::vector<std::string>{"foreground"});

    // Equality and hash stay the same after expiry, so an expired wrapper used as a map key can
    // still be found.
    EXPECT_TRUE(weak == stillEqual);
    EXPECT_EQ(std::hash<AnyDetectionManager>{}(weak), hashBefore);
}

TEST(ProximityDelegatesTest, AStrongWrapperKeepsItsManagerAlive) {
    auto manager = makeManager();
    std::weak_ptr<RecordingDetectionManager> watch = manager;
    AnyDetectionManager strong(manager);
    // The wrapper is now the manager's only owner.
    manager.reset();

    EXPECT_FALSE(strong.isWeak());
    EXPECT_FALSE(watch.expired());
    EXPECT_NE(strong.get(), nullptr);
}

} // namespace

} // namespace ORVANE_UNITY_ID

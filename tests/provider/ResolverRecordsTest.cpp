/*
 * Unit tests for the resolver's parts. They cover PlaceCacheInfo timing and statuses, and the
 * PlaceContentResolver rules that pick an entry's previous status and a list's overall status.
 * They also cover PlaceIdentifier, AnyResolverDelegate equality through hashValue, and the base
 * ContentResolver's fallback answer.
 */
#include "ProviderTestSupport.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/sim/World.hpp"
#include "OrvaneProvider/AnyResolverDelegate.hpp"
#include "OrvaneProvider/ContentResolver.hpp"
#include "OrvaneProvider/PlaceContentResolver.hpp"
#include "OrvaneProvider/model/PlaceCacheInfo.hpp"
#include "OrvaneProvider/model/PlaceIdentifier.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::AnyResolverDelegate;
using orvane::PlaceCacheInfo;
using orvane::ProviderStatus;
using providertest::ManualTime;

TEST(PlaceCacheInfoTest, ValidForExactly600Seconds) {
    auto time = std::make_shared<ManualTime>();
    time->time = 1000;
    PlaceCacheInfo entry(time);
    // A new entry is due at once, and both of its statuses start as inProgress.
    EXPECT_TRUE(entry.isTimeToUpdate()); // a new entry is due at once
    EXPECT_EQ(entry.getLastResolveStatus(), ProviderStatus::inProgress);
    EXPECT_EQ(entry.getPreviousResolveStatus(), ProviderStatus::inProgress);

    entry.replaceContent({providertest::content("p", "c1")});
    // Content stored at time 1000 stays valid until 1000 + 600 = 1600.
    EXPECT_EQ(entry.getNextUpdateTime(), 1600);
    time->time = 1600;
    // At exactly 1600 the entry is still valid; it is due only once time passes 1600, as at
    // 1600.001.
    EXPECT_FALSE(entry.isTimeToUpdate());
    time->time = 1600.001;
    EXPECT_TRUE(entry.isTimeToUpdate());

    // Replacing with an empty list clears the content and still leaves the entry not due at
    // 1600.001.
    entry.replaceContent({});
    EXPECT_TRUE(entry.getPlaceContent().empty());
    EXPECT_FALSE(entry.isTimeToUpdate());
    time->time = 2000;
    entry.updateNextUpdateTime();
    // Recomputed from the current time: 2000 + 600 = 2600.
    EXPECT_EQ(entry.getNextUpdateTime(), 2600);
}

TEST(PlaceCacheInfoTest, ContentIsNeverDiscarded) {
    platform::sim::World world;
    PlaceCacheInfo entry;
    EXPECT_TRUE(entry.beginContentAccess());
    entry.discardContentIfPossible();
    // The content survives discardContentIfPossible right after beginContentAccess.
    EXPECT_FALSE(entry.isContentDiscarded());
}

TEST(PreviousStatusRuleTest, TableOfCases) {
    platform::sim::World world;
    auto resolver = orvane::PlaceContentResolver::create(std::make_shared<providertest::FakeProvider>());
    struct Case {
        ProviderStatus own, previous, latestAnswer, expected;
    };
    using S = ProviderStatus;
    // Each row is the entry's last status, its previous status, the resolver's latest answer, and
    // the expected new previous status. For example, a refresh (inProgress) after a success keeps
    // success even when the latest answer was networkError.
    const std::vector<Case> cases{
        {S::backendError, S::inProgress, S::backendError, S::backendError}, // s equals R
        {S::backendError, S::backendError, S::success, S::inProgress},      // error differs from R
        {S::dbError, S::dbError, S::networkError, S::inProgress},
        {S::inProgress, S::success, S::networkError, S::success}, // refresh after success
        {S::inProgress, S::dbError, S::success, S::inProgress},
        {S::inProgress, S::networkError, S::networkError, S::networkError}, // p equals R: unchanged
        {S::inProgress, S::inProgress, S::inProgress, S::inProgress},
        {S::success, S::dbError, S::backendError, S::success},
        {S::success, S::inProgress, S::success, S::success},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A fresh entry per row, so no state carries over between rows. The row index appears in
        // the failure message.
        PlaceCacheInfo entry;
        entry.setLastResolveStatus(cases[i].own);
        entry.setPreviousResolveStatus(cases[i].previous);
        resolver->setLastResolveStatus(cases[i].latestAnswer);
        resolver->updatePreviousCacheStatus(entry);
        EXPECT_EQ(entry.getPreviousResolveStatus(), cases[i].expected) << "case " << i;
    }
}

TEST(ResolveStatusTest, FirstErrorWinsThenInProgressThenSuccess) {
    platform::sim::World world;
    auto resolver = orvane::PlaceContentResolver::create(std::make_shared<providertest::FakeProvider>());
    using S = ProviderStatus;
    // An empty list counts as success.
    EXPECT_EQ(resolver->determineResolveStatus({}), S::success);
    EXPECT_EQ(resolver->determineResolveStatus({S::success, S::inProgress}), S::inProgress);
    // The first error in the list wins over later errors and over inProgress: dbError comes before
    // networkError here.
    EXPECT_EQ(resolver->determineResolveStatus({S::inProgress, S::dbError, S::networkError}), S::dbError);
    EXPECT_EQ(resolver->determineResolveStatus({S::success, S::success}), S::success);
}

TEST(PlaceIdentifierTest, CarriesOnlyItsId) {
    orvane::PlaceIdentifier place("beacon-7");
    EXPECT_EQ(place.getId(), "beacon-7");
    EXPECT_FALSE(place.liveEventEnable());
}

// Returns a settable hash so tests can make distinct objects compare equal, and counts the calls
// forwarded to it.
class FixedHashDelegate final : public orvane::ResolverDelegate {
public:
    explicit FixedHashDelegate(std::int64_t hash) : hash(hash) {}
    std::int64_t hashValue() const override { return hash; }
    void onResolvingInProgress() override { ++progressCalls; }
    void onResolve(const std::shared_ptr<orvane::ResolverInfo>&) override { ++resolveCalls; }
    std::int64_t hash;
    int progressCalls = 0;
    int resolveCalls = 0;
};

TEST(AnyResolverDelegateTest, EqualityIsTheHashValueReadAtWrapping) {
    auto first = std::make_shared<FixedHashDelegate>(7);
    auto twin = std::make_shared<FixedHashDelegate>(7);
    auto other = std::make_shared<FixedHashDelegate>(8);
    AnyResolverDelegate a(first), b(first), c(twin), d(other);
    EXPECT_EQ(a, b);
    // twin is a different object but has the same hashValue, so its wrapper equals a.
    EXPECT_EQ(a, c); // different objects, same hashValue
    EXPECT_FALSE(a == d);
    EXPECT_EQ(std::hash<AnyResolverDelegate>{}(a), std::hash<AnyResolverDelegate>{}(c));

    // The wrapper keeps the hash read when it was built. A new wrapper of the same object reads
    // 99.
    first->hash = 99; // the wrapper keeps the old value
    EXPECT_EQ(a.hashValue(), 7);
    EXPECT_EQ(AnyResolverDelegate(first).hashValue(), 99);

    std::unordered_set<AnyResolverDelegate> set{a, b, d};
    // a and b are equal, so the set keeps only two elements.
    EXPECT_EQ(set.size(), 2u);

    // The wrapper forwards both notifications to the wrapped object.
    a.onResolvingInProgress();
    a.onResolve(nullptr);
    EXPECT_EQ(first->progressCalls, 1);
    EXPECT_EQ(first->resolveCalls, 1);
}

TEST(AnyResolverDelegateTest, DefaultIdentityIsTheObject) {
    auto one = std::make_shared<providertest::RecordingResolverDelegate>();
    auto two = std::make_shared<providertest::RecordingResolverDelegate>();
    // With no hashValue override, wrappers are equal only when they wrap the same object.
    EXPECT_EQ(AnyResolverDelegate(one), AnyResolverDelegate(one));
    EXPECT_FALSE(AnyResolverDelegate(one) == AnyResolverDelegate(two));
}

TEST(ContentResolverTest, BaseClassLogsAnErrorAndAnswersAnEmptySuccess) {
    testsupport::ScopedLogCapture capture;
    orvane::ContentResolver resolver;
    // The fallback is checked twice to show it neither changes nor remembers anything between
    // calls.
    for (int i = 0; i < 2; ++i) {
        auto info = resolver.resolve(providertest::places({"a", "b"}));
        EXPECT_EQ(info->getStatus(), ProviderStatus::success);
        EXPECT_TRUE(info->getAllDetectedPlaces().empty());
        EXPECT_TRUE(info->getContentPlaceList().empty());
        EXPECT_TRUE(info->getUnresolvedPlace().empty());
        EXPECT_EQ(info->getFetchData()->getId(), "");
        EXPECT_TRUE(info->getFetchData()->getPlaces().empty());
        EXPECT_FALSE(info->getFetchData()->getContext());
        EXPECT_EQ(info->getTimeRemainingBeforeCallingProvider(), 0);
    }
    const auto lines = capture->matching(
        "ContentResolver This function should never be called. Please ensure to use a ContentResolver subclass "
        "instead!");
    // One error line per call, naming the base class's file and resolve signature.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, orvane::LogLevel::error);
    EXPECT_EQ(lines[0].file, "provider/OrvaneProvider/ContentResolver");
    EXPECT_EQ(lines[0].function, "resolve(places:)");
}

} // namespace

} // namespace ORVANE_UNITY_ID

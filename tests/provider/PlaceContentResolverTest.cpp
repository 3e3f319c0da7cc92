/*
 * Drives PlaceContentResolver against a recording provider and the simulated world clock. resolve
 * looks up each place in a cache of at most 100 entries. It lists the places that are new, stale
 * after 600 s, or in error, and sends them in one provider call tagged with a fetch id unless the
 * error limiter holds calls back. Answers and errors come back to the resolver as receiver and are
 * applied once the world runs until idle, so the next resolve sees them. The status of a
 * resolution follows the entry states, and each uniq id lists its content once. Errors go to the
 * error delegate and the health-check manager.
 */
#include "ProviderTestSupport.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/sim/World.hpp"
#include "OrvaneProvider/PlaceContentResolver.hpp"
#include "OrvaneProvider/ProviderCallErrorLimiterEmpty.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::PlaceContentResolver;
using orvane::ProviderStatus;
using orvane::ResolverInfo;
using providertest::content;
using providertest::FakeProvider;
using providertest::ids;
using providertest::places;
using providertest::uniqIds;
using Strings = std::vector<std::string>;

class PlaceContentResolverTest : public ::testing::Test {
protected:
    // With the default limiter (on the world's clock) unless a test makes another.
    std::shared_ptr<PlaceContentResolver> makeResolver(bool emptyLimiter = false) {
        // The empty limiter never holds calls back, so later errors cannot block the cache tests
        // that use it.
        return emptyLimiter
                   ? PlaceContentResolver::create(provider, std::make_shared<orvane::ProviderCallErrorLimiterEmpty>())
                   : PlaceContentResolver::create(provider);
    }

    void answer(std::size_t call, std::vector<orvane::PlaceContentPtr> contents,
                std::vector<orvane::PlacePtr> unresolved = {}) {
        // The answer is applied through the world's run loop, so the loop is run until idle before
        // the next resolve looks at the cache.
        provider->answerUpdate(provider->calls.at(call), std::move(contents), std::move(unresolved));
        world.runUntilIdle();
    }

    void fail(std::size_t call, ProviderStatus status, int code = 500, const std::string& message = "failure") {
        provider->answerError(provider->calls.at(call), status, code, message);
        world.runUntilIdle();
    }

    platform::sim::World world;
    std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>();
};

TEST_F(PlaceContentResolverTest, NewPlacesAreFetchedThenTheNextResolutionSeesTheAnswer) {
    auto resolver = makeResolver();
    auto first = resolver->resolve(places({"a", "b"}));
    EXPECT_EQ(first->getStatus(), ProviderStatus::inProgress);
    EXPECT_TRUE(first->getContentPlaceList().empty());
    EXPECT_EQ(ids(first->getFetchData()->getPlaces()), (Strings{"a", "b"}));
    // A free default limiter has next call time 0, so the time remaining is minus the clock.
    EXPECT_EQ(first->getTimeRemainingBeforeCallingProvider(), -world.now()); // free default limiter

    ASSERT_EQ(provider->calls.size(), 1u);
    const auto& call = provider->calls[0];
    EXPECT_EQ(call.fetchId, first->getFetchData()->getId());
    EXPECT_EQ(ids(call.places), (Strings{"a", "b"}));
    // The provider gets the resolver's own context, which has no motion yet, and a weak receiver
    // that points back to the resolver.
    EXPECT_EQ(call.context, resolver->getContext());
    EXPECT_FALSE(call.context->getMotion());
    EXPECT_EQ(call.receiver.lock(), std::static_pointer_cast<orvane::Receiver>(resolver));

    answer(0, {content("a", "ua")}, places({"b"}));
    auto second = resolver->resolve(places({"a", "b"}));
    EXPECT_EQ(second->getStatus(), ProviderStatus::success);
    EXPECT_EQ(uniqIds(second->getContentPlaceList()), (Strings{"ua"}));
    // b was answered as unresolved: it is reported as such and, like a, not asked again, so there
    // is still one call.
    EXPECT_EQ(ids(second->getUnresolvedPlace()), (Strings{"b"}));
    EXPECT_TRUE(second->getFetchData()->getPlaces().empty());
    EXPECT_EQ(provider->calls.size(), 1u);
}

TEST_F(PlaceContentResolverTest, FetchIdsFollowTheRelativeClock) {
    auto resolver = makeResolver();
    world.advance(12.5);
    // Ids come from the world clock: the same value raises the counter, and at 13.0 it is kept at
    // 1; even an empty resolution takes an id.
    EXPECT_EQ(resolver->resolve(places({"a"}))->getFetchData()->getId(), "12.5-0");
    EXPECT_EQ(resolver->resolve(places({"a"}))->getFetchData()->getId(), "12.5-1");
    world.advance(0.5);
    EXPECT_EQ(resolver->resolve({})->getFetchData()->getId(), "13.0-1");
}

TEST_F(PlaceContentResolverTest, EachEntryStateListsAndCountsAsTheTableSays) {
    auto resolver = makeResolver(true);

    // No entry: listed, counts inProgress.
    resolver->resolve(places({"a"}));
    ASSERT_EQ(provider->calls.size(), 1u);

    // inProgress (asked): not listed, counts inProgress.
    auto pending = resolver->resolve(places({"a"}));
    EXPECT_TRUE(pending->getFetchData()->getPlaces().empty());
    EXPECT_EQ(pending->getStatus(), ProviderStatus::inProgress);
    EXPECT_EQ(provider->calls.size(), 1u);

    // success, valid: not listed, success; valid at exactly 600 s.
    answer(0, {content("a", "ua")});
    // Exactly 600 s after the answer the entry is still valid; 1 ms later it is stale.
    world.advance(600);
    auto valid = resolver->resolve(places({"a"}));
    EXPECT_TRUE(valid->getFetchData()->getPlaces().empty());
    EXPECT_EQ(valid->getStatus(), ProviderStatus::success);

    // success, stale: listed and asked, still counts success with its contents.
    world.advance(0.001);
    auto stale = resolver->resolve(places({"a"}));
    EXPECT_EQ(ids(stale->getFetchData()->getPlaces()), (Strings{"a"}));
    EXPECT_EQ(stale->getStatus(), ProviderStatus::success);
    EXPECT_EQ(uniqIds(stale->getContentPlaceList()), (Strings{"ua"}));
    ASSERT_EQ(provider->calls.size(), 2u);
    // Once it has been asked again, the stale entry is pending and is not listed, yet it keeps
    // counting as success.
    auto refreshing = resolver->resolve(places({"a"}));
    EXPECT_TRUE(refreshing->getFetchData()->getPlaces().empty());
    EXPECT_EQ(refreshing->getStatus(), ProviderStatus::success);

    // Error equal to the latest answer: listed, counts as that error.
    fail(1, ProviderStatus::backendError);
    auto inError = resolver->resolve(places({"a"}));
    EXPECT_EQ(inError->getStatus(), ProviderStatus::backendError);
    EXPECT_EQ(ids(inError->getFetchData()->getPlaces()), (Strings{"a"}));
    EXPECT_EQ(uniqIds(inError->getContentPlaceList()), (Strings{"ua"})); // earlier contents stay
    ASSERT_EQ(provider->calls.size(), 3u);

    // An error entry whose error is no longer the latest answer counts inProgress.
    resolver->resolve(places({"b"}));
    fail(3, ProviderStatus::dbError); // b is dbError, latest answer dbError
    answer(2, {content("a", "ua2")}); // latest answer success
    auto mixed = resolver->resolve(places({"a", "b"}));
    // With a at success and b at inProgress, the whole resolution reports inProgress, and only b
    // is listed.
    EXPECT_EQ(mixed->getStatus(), ProviderStatus::inProgress);
    EXPECT_EQ(ids(mixed->getFetchData()->getPlaces()), (Strings{"b"}));
}

TEST_F(PlaceContentResolverTest, DuplicatePlacesAndUniqIds) {
    auto resolver = makeResolver(true);
    auto first = resolver->resolve(places({"a", "a"}));
    // Duplicate places are asked once, but all detected places keep both copies.
    EXPECT_EQ(ids(first->getFetchData()->getPlaces()), (Strings{"a"}));
    EXPECT_EQ(ids(first->getAllDetectedPlaces()), (Strings{"a", "a"}));

    resolver->resolve(places({"b"}));
    auto contentA = content("a", "same");
    auto contentB = content("b", "same");
    auto contentB2 = content("b", "other");
    // One answer to call 0 also holds contents for b, which was asked in call 1, and those are
    // cached too.
    answer(0, {contentA, contentB, contentB2});
    auto info = resolver->resolve(places({"a", "b"}));
    // contentB shares the uniq id "same" with contentA, so only the first content with that id is
    // listed.
    EXPECT_EQ(info->getContentPlaceList(), (std::vector<orvane::PlaceContentPtr>{contentA, contentB2}));
    ASSERT_EQ(contentA->updatedWith.size(), 1u);
    EXPECT_EQ(contentA->updatedWith[0]->getId(), "a");
    EXPECT_EQ(contentB->updatedWith.size(), 1u); // told even though it is left out
}

TEST_F(PlaceContentResolverTest, AnswersKeepEarlierContentsAndMayBringNewPlaces) {
    auto resolver = makeResolver(true);
    resolver->resolve(places({"a"}));
    answer(0, {content("a", "ua"), content("z", "uz")});

    // An answer's place that was never asked for is now cached.
    auto z = resolver->resolve(places({"z"}));
    EXPECT_EQ(z->getStatus(), ProviderStatus::success);
    EXPECT_EQ(uniqIds(z->getContentPlaceList()), (Strings{"uz"}));
    EXPECT_EQ(provider->calls.size(), 1u);

    // Unresolved in a later answer: contents kept, valid 600 s more.
    world.advance(601);
    resolver->resolve(places({"a"}));
    ASSERT_EQ(provider->calls.size(), 2u);
    answer(1, {}, places({"a"}));
    world.advance(599);
    // 599 s after that answer a is still valid, so an unresolved answer refreshes the time and
    // keeps the earlier contents.
    auto kept = resolver->resolve(places({"a"}));
    EXPECT_EQ(kept->getStatus(), ProviderStatus::success);
    EXPECT_EQ(uniqIds(kept->getContentPlaceList()), (Strings{"ua"}));
    EXPECT_TRUE(kept->getUnresolvedPlace().empty());
    EXPECT_EQ(provider->calls.size(), 2u);
}

TEST_F(PlaceContentResolverTest, FakeMultiZoneStoresCopiesFromDuplicate) {
    testsupport::ScopedLogCapture capture;
    auto resolver = makeResolver(true);
    resolver->enableFakeMultiZone(true);
    resolver->setfakeMultiZoneCount(3);
    resolver->resolve(places({"a", "b"}));
    // Built with false, this content is not copied, so its place keeps a single content.
    auto uncopyable = std::make_shared<providertest::UpdatableContent>("b", "ub", false);
    answer(0, {content("a", "ua"), uncopyable});

    // With fake multi-zone and a count of 3, a holds three contents, while b, whose content is not
    // copied, holds one.
    EXPECT_EQ(resolver->cacheForTesting().object("a")->getPlaceContent().size(), 3u);
    EXPECT_EQ(resolver->cacheForTesting().object("b")->getPlaceContent().size(), 1u);
    const auto lines = capture->matching("campaignID");
    // Two campaignID lines are logged; the first joins the prefix with the uniq id ua and comes
    // from sort(_:).
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message(), "campaignIDua");
    EXPECT_EQ(lines[0].function, "sort(_:)");
    // The copies share the uniq id, so a resolution lists the content once.
    EXPECT_EQ(uniqIds(resolver->resolve(places({"a"}))->getContentPlaceList()), (Strings{"ua"}));
}

TEST_F(PlaceContentResolverTest, ErrorsAreReportedAndOnlyCountedErrorsBackOff) {
    auto delegate = std::make_shared<providertest::RecordingErrorDelegate>();
    auto health = std::make_shared<providertest::RecordingHealthCheckManager>();
    auto resolver = makeResolver();
    resolver->setErrorProviderDelegate(delegate);
    resolver->setProximityHealthCheckManager(health);
    // Setting the health-check manager registers code 2 with it.
    EXPECT_EQ(health->registered, (std::vector<int>{2}));

    resolver->resolve(places({"a"}));
    fail(0, ProviderStatus::networkError, 7, "offline");
    ASSERT_EQ(delegate->reports.size(), 1u);
    const auto& report = delegate->reports[0];
    EXPECT_EQ(report.providerName, "placeProvider");
    EXPECT_EQ(report.code, 7);
    EXPECT_EQ(report.message, "offline");
    EXPECT_EQ(report.places, (Strings{"a"}));
    // The error text and the request time come from the recording provider's error answer.
    EXPECT_EQ(report.errorInfo, "error text");
    EXPECT_EQ(report.requestTime, 42.5);
    ASSERT_EQ(health->added.size(), 1u);
    // A network error adds code 21 with the provider's message.
    EXPECT_EQ(health->added[0], (std::pair<std::int16_t, std::string>{21, "offline"}));

    // A network error does not hold calls back.
    auto retried = resolver->resolve(places({"a"}));
    EXPECT_EQ(retried->getStatus(), ProviderStatus::networkError);
    ASSERT_EQ(provider->calls.size(), 2u);

    fail(1, ProviderStatus::backendError, 9, "down");
    // A backend error adds code 22, and it is the first error the limiter counts.
    EXPECT_EQ(health->added.back(), (std::pair<std::int16_t, std::string>{22, "down"}));
    auto blocked = resolver->resolve(places({"a", "b"}));
    // The first counted error is on the table's first row, a 5 s wait; the call is held and the
    // status is the error of the a entry.
    EXPECT_EQ(blocked->getTimeRemainingBeforeCallingProvider(), 5.0);
    EXPECT_EQ(blocked->getStatus(), ProviderStatus::backendError);
    EXPECT_EQ(provider->calls.size(), 2u);
    const auto& held = delegate->reports.back();
    // A held call is reported with code -2, the wait with one decimal, no error info and request
    // time -1.
    EXPECT_EQ(held.code, -2);
    EXPECT_EQ(held.message, "block by the providerCallLimiter - has to wait 5.0");
    EXPECT_EQ(held.places, (Strings{"b"})); // the new place; the error entry waits
    EXPECT_EQ(held.errorInfo, "");
    EXPECT_EQ(held.requestTime, -1.0);

    world.advance(2.5);
    resolver->resolve(places({"a"}));
    // Halfway through the wait, 2.5 s remain, and a alone lists no new place, so the report's
    // place list is empty.
    EXPECT_EQ(delegate->reports.back().message, "block by the providerCallLimiter - has to wait 2.5");
    EXPECT_TRUE(delegate->reports.back().places.empty());

    world.advance(2.5); // exactly the end of the wait: calls allowed again
    resolver->resolve(places({"a", "b"}));
    ASSERT_EQ(provider->calls.size(), 3u);
    // The released call asks for both the error entry a and the new place b.
    EXPECT_EQ(ids(provider->calls[2].places), (Strings{"a", "b"}));
    answer(2, {content("a", "ua")});
    // A success removes codes 21, 22 and 23 together in one call.
    EXPECT_EQ(health->removed, (std::vector<std::vector<std::int16_t>>{{21, 22, 23}}));
}

TEST_F(PlaceContentResolverTest, EmptyPlaceListIsASuccessThatStillReportsAHeldCall) {
    auto delegate = std::make_shared<providertest::RecordingErrorDelegate>();
    auto resolver = makeResolver();
    resolver->setErrorProviderDelegate(delegate);
    auto empty = resolver->resolve({});
    // An empty list is a success that still takes a fetch id and makes no provider call.
    EXPECT_EQ(empty->getStatus(), ProviderStatus::success);
    EXPECT_FALSE(empty->getFetchData()->getId().empty());
    EXPECT_TRUE(provider->calls.empty());
    EXPECT_TRUE(delegate->reports.empty()); // nothing held while the limiter is free

    resolver->resolve(places({"a"}));
    fail(0, ProviderStatus::dbError);
    delegate->reports.clear();
    resolver->resolve({});
    ASSERT_EQ(delegate->reports.size(), 1u);
    // Once a dbError makes the limiter hold calls, even an empty resolution reports a held call,
    // with no places.
    EXPECT_EQ(delegate->reports[0].code, -2);
    EXPECT_TRUE(delegate->reports[0].places.empty());
}

// A place first seen while the limiter holds calls back is not asked then; it
// must be asked at the first resolution that the limiter lets through.
TEST_F(PlaceContentResolverTest, PlaceFirstSeenDuringABackOffIsAskedOnceTheBackOffEnds) {
    auto resolver = makeResolver();
    resolver->resolve(places({"a"}));
    fail(0, ProviderStatus::backendError);

    auto held = resolver->resolve(places({"b"}));
    // b is listed and counts inProgress, but the held limiter keeps it from being sent.
    EXPECT_EQ(held->getStatus(), ProviderStatus::inProgress);
    EXPECT_EQ(ids(held->getFetchData()->getPlaces()), (Strings{"b"}));
    EXPECT_EQ(provider->calls.size(), 1u);

    // 5.5 s is past the 5 s wait, so the next resolution sends b alone.
    world.advance(5.5);
    auto released = resolver->resolve(places({"b"}));
    ASSERT_EQ(provider->calls.size(), 2u);
    EXPECT_EQ(ids(provider->calls[1].places), (Strings{"b"}));
    EXPECT_EQ(released->getStatus(), ProviderStatus::inProgress);

    // Now it is pending: not asked twice.
    resolver->resolve(places({"b"}));
    EXPECT_EQ(provider->calls.size(), 2u);
    answer(1, {content("b", "ub")});
    EXPECT_EQ(uniqIds(resolver->resolve(places({"b"}))->getContentPlaceList()), (Strings{"ub"}));
}

TEST_F(PlaceContentResolverTest, CacheHoldsAHundredEntriesAndForgetsTheOldest) {
    auto resolver = makeResolver(true);
    auto& cache = resolver->cacheForTesting();
    EXPECT_EQ(cache.getName(), "com.tandrel.provider.cache.resolver");
    // The count and total cost limits are both 100.
    EXPECT_EQ(cache.getCountLimit(), 100u);
    EXPECT_EQ(cache.getTotalCostLimit(), 100u);
    EXPECT_FALSE(cache.getEvictsObjectsWithDiscardedContent());

    std::vector<orvane::PlacePtr> many;
    for (int i = 0; i < 150; ++i) many.push_back(providertest::place("p" + std::to_string(i)));
    resolver->resolve(many);
    // All 150 places go out in one call, but the cache keeps only 100 entries.
    EXPECT_EQ(cache.count(), 100u);
    ASSERT_EQ(provider->calls.size(), 1u);
    EXPECT_EQ(provider->calls[0].places.size(), 150u);

    // p0 was dropped: it is new again and asked again; p149 is still pending.
    auto again = resolver->resolve(places({"p0", "p149"}));
    // p0 is listed as new; p149 is pending and is not listed.
    EXPECT_EQ(ids(again->getFetchData()->getPlaces()), (Strings{"p0"}));
}

TEST_F(PlaceContentResolverTest, LogLinesCarryTheirSourceAndSignature) {
    testsupport::ScopedLogCapture capture;
    auto resolver = makeResolver(true);
    resolver->resolve(places({"a"}));
    fail(0, ProviderStatus::backendError, 3, "broken");
    // Each step of one resolution and the error that follows logs one debug line from the
    // resolver's source with its function signature.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"PlaceContentResolver resolve", "resolve(places:)"},
        {"PlaceContentResolver doResolution", "doResolution(places:fetchId:)"},
        {"PlaceContentResolver fetchContentForPlaces", "fetchContentForPlaces(resolverInfo:)"},
        {"resolveStatus backendError - message: broken",
         "receiveError(fetchId:places:errorProviderInfo:errorInfo:requestTime:)"},
    };
    for (const auto& [text, function] : expected) {
        const auto lines = capture->matching(text);
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_EQ(lines[0].level, orvane::LogLevel::debug);
        EXPECT_EQ(lines[0].file, "provider/OrvaneProvider/PlaceContentResolver");
        EXPECT_EQ(lines[0].function, function);
    }
    // The error line keeps its parts apart: the prefix, the status name, the separator and the
    // message.
    EXPECT_EQ(capture->matching("resolveStatus ")[0].items,
              (Strings{"resolveStatus ", "backendError", " - message: ", "broken"}));
}

} // namespace

} // namespace ORVANE_UNITY_ID

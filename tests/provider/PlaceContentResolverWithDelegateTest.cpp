/*
 * Tests PlaceContentResolverWithDelegate inside a simulated world. Each test registers
 * RecordingResolverDelegate objects and calls resolve. It then answers or fails the FakeProvider's
 * recorded calls, running the world until idle so the queued answers reach the resolver. The
 * checks cover when delegates hear each event, reuse of cached and still-valid content,
 * resolutions made while a fetch is pending, delegate identity on registration, the two resets,
 * the error limiter, log lines, and calls made back into the resolver from inside the provider or
 * a delegate.
 */
#include "ProviderTestSupport.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/sim/World.hpp"
#include "OrvaneProvider/PlaceContentResolverWithDelegate.hpp"
#include "OrvaneProvider/ProviderCallErrorLimiterDefault.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::AnyResolverDelegate;
using orvane::PlaceContentResolverWithDelegate;
using orvane::ProviderStatus;
using providertest::content;
using providertest::FakeProvider;
using providertest::ids;
using providertest::places;
using providertest::RecordingResolverDelegate;
using providertest::uniqIds;
using Strings = std::vector<std::string>;

// Members are built in declaration order, so the world exists before the fake provider and the
// resolver. The resolver is created over that provider with no limiter argument.
class PlaceContentResolverWithDelegateTest : public ::testing::Test {
protected:
    // `call` indexes the provider's recorded fetches in the order fetchContent received them, and
    // at() throws if that fetch never happened. The answer is only posted to the main queue, so
    // the world is drained to deliver it before the test looks at the delegates.
    void answer(std::size_t call, std::vector<orvane::PlaceContentPtr> contents,
                std::vector<orvane::PlacePtr> unresolved = {}) {
        provider->answerUpdate(provider->calls.at(call), std::move(contents), std::move(unresolved));
        world.runUntilIdle();
    }

    // Same as answer(), but delivers an error answer with the given status for the recorded fetch.
    void fail(std::size_t call, ProviderStatus status) {
        provider->answerError(provider->calls.at(call), status);
        world.runUntilIdle();
    }

    // Each call wraps a fresh delegate and registers it, returning it so the test can read what it
    // heard.
    std::shared_ptr<RecordingResolverDelegate> registered() {
        auto delegate = std::make_shared<RecordingResolverDelegate>();
        resolver->registerResolverDelegate(AnyResolverDelegate(delegate));
        return delegate;
    }

    platform::sim::World world;
    std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>();
    std::shared_ptr<PlaceContentResolverWithDelegate> resolver = PlaceContentResolverWithDelegate::create(provider);
};

TEST_F(PlaceContentResolverWithDelegateTest, TypicalExchangeTellsDelegatesBeforeTheProviderIsCalled) {
    auto first = registered();
    auto second = registered();
    std::vector<std::size_t> heardBeforeFetch;
    // Runs inside fetchContent and sums both delegates' events at that moment. A recorded value of
    // 2 proves both heard inProgress before the provider was asked.
    provider->onFetch = [&](const FakeProvider::Call&, const std::shared_ptr<orvane::Receiver>&) {
        heardBeforeFetch.push_back(first->events.size() + second->events.size());
    };

    // With nothing cached, resolve hands back an in-progress info at once and stores it as the
    // resolver info.
    auto info = resolver->resolve(places({"a", "b"}));
    EXPECT_EQ(info->getStatus(), ProviderStatus::inProgress);
    EXPECT_EQ(first->events, (Strings{"inProgress"}));
    EXPECT_EQ(second->events, (Strings{"inProgress"}));
    EXPECT_EQ(heardBeforeFetch, (std::vector<std::size_t>{2}));
    EXPECT_EQ(resolver->getResolverInfo(), info);

    // Place a is answered and b comes back unresolved. The re-resolution reaches the delegates as
    // a success listing only ua, under the fetch id of the first info.
    answer(0, {content("a", "ua")}, places({"b"}));
    ASSERT_EQ(first->events, (Strings{"inProgress", "resolve"}));
    const auto& received = first->infos.back();
    EXPECT_EQ(received->getStatus(), ProviderStatus::success);
    EXPECT_EQ(uniqIds(received->getContentPlaceList()), (Strings{"ua"}));
    EXPECT_EQ(received->getFetchData()->getId(), info->getFetchData()->getId());
    // Both delegates are given the very same info object.
    EXPECT_EQ(second->infos.back(), received);
    EXPECT_EQ(resolver->getResolverInfo(), info); // the re-resolution is not stored

    // All cached and valid: the result at once, no provider call.
    resolver->resolve(places({"a", "b"}));
    EXPECT_EQ(first->events, (Strings{"inProgress", "resolve", "resolve"}));
    EXPECT_EQ(first->infos.back()->getStatus(), ProviderStatus::success);
    // The second resolve was served from the cache, so the provider still has only the first call.
    EXPECT_EQ(provider->calls.size(), 1u);
}

TEST_F(PlaceContentResolverWithDelegateTest, ARefreshOfSuccessfulEntriesIsHandedOutAtOnce) {
    auto delegate = registered();
    resolver->resolve(places({"a"}));
    answer(0, {content("a", "ua")});
    // Moves 601 seconds past the answer, beyond the 600-second validity that PlaceCacheInfoTest
    // checks. The entry becomes due, yet its earlier success is handed out at once while a second
    // provider call refreshes it.
    world.advance(601);
    delegate->events.clear();
    auto info = resolver->resolve(places({"a"}));
    EXPECT_EQ(info->getStatus(), ProviderStatus::success);
    EXPECT_EQ(delegate->events, (Strings{"resolve"}));
    EXPECT_EQ(provider->calls.size(), 2u);

    // A resolution while the fetch is pending lists nothing and hands out its status.
    resolver->resolve(places({"a", "b"}));
    delegate->events.clear();
    // Place b has no answer yet, so the delegate hears a single resolve carrying inProgress rather
    // than an inProgress event.
    resolver->resolve(places({"b"}));
    EXPECT_EQ(delegate->events, (Strings{"resolve"}));
    EXPECT_EQ(delegate->infos.back()->getStatus(), ProviderStatus::inProgress);
}

TEST_F(PlaceContentResolverWithDelegateTest, RegisteringTwiceNotifiesTwiceAndOneUnregistrationRemovesBoth) {
    auto delegate = std::make_shared<RecordingResolverDelegate>();
    auto other = registered();
    // The same object is wrapped twice, and both registrations are kept, so one resolve sends it
    // two events.
    resolver->registerResolverDelegate(AnyResolverDelegate(delegate));
    resolver->registerResolverDelegate(AnyResolverDelegate(delegate));
    resolver->resolve(places({"a"}));
    EXPECT_EQ(delegate->events.size(), 2u);

    // One unregistration with an equal wrapper drops both registrations, leaving only `other`.
    resolver->unregisterResolverDelegate(AnyResolverDelegate(delegate));
    EXPECT_EQ(resolver->getResolverDelegates().size(), 1u);
    resolver->resolve(places({"a"}));
    EXPECT_EQ(delegate->events.size(), 2u);
    // `other` heard one event from each of the two resolutions.
    EXPECT_EQ(other->events.size(), 2u);
}

TEST_F(PlaceContentResolverWithDelegateTest, ResetsClearWhatTheySay) {
    auto delegate = registered();
    resolver->resolve(places({"a", "b"}));
    answer(0, {content("a", "ua"), content("b", "ub")});

    // Forces the next resolution to ask again for both places, even though their answers are still
    // within the validity period.
    resolver->forceGeofencesFetch();
    delegate->events.clear();
    auto info = resolver->resolve(places({"a", "b"}));
    EXPECT_EQ(info->getStatus(), ProviderStatus::inProgress);
    EXPECT_EQ(delegate->events, (Strings{"inProgress"}));
    ASSERT_EQ(provider->calls.size(), 2u);
    EXPECT_EQ(ids(provider->calls[1].places), (Strings{"a", "b"}));

    // resetDelegates only empties the delegate list. reset empties the list and the cache but
    // keeps the stored resolver info.
    resolver->resetDelegates();
    EXPECT_TRUE(resolver->getResolverDelegates().empty());
    resolver->registerResolverDelegate(AnyResolverDelegate(delegate));
    resolver->reset();
    EXPECT_TRUE(resolver->getResolverDelegates().empty());
    EXPECT_EQ(resolver->getResolverInfo(), info);
    EXPECT_EQ(resolver->cacheForTesting().count(), 0u);
}

TEST_F(PlaceContentResolverWithDelegateTest, AnAnswerForAnOlderFetchReResolvesTheLatestPlaces) {
    auto delegate = registered();
    resolver->resolve(places({"a"}));
    // The second resolve becomes the latest resolution while the fetch for a is still unanswered.
    auto latest = resolver->resolve(places({"b"}));
    // The answer belongs to the older fetch. The delegates are still told about the latest
    // resolution, for b under b's fetch id, which remains in progress.
    answer(0, {content("a", "ua")});
    const auto& heard = delegate->infos.back();
    EXPECT_EQ(ids(heard->getAllDetectedPlaces()), (Strings{"b"}));
    EXPECT_EQ(heard->getFetchData()->getId(), latest->getFetchData()->getId());
    EXPECT_EQ(heard->getStatus(), ProviderStatus::inProgress);
    EXPECT_EQ(provider->calls.size(), 2u);
}

TEST_F(PlaceContentResolverWithDelegateTest, ErrorsReachTheDelegatesAsTheReResolutionStatus) {
    auto delegate = registered();
    resolver->resolve(places({"a"}));
    fail(0, ProviderStatus::networkError);
    EXPECT_EQ(delegate->infos.back()->getStatus(), ProviderStatus::networkError);
    // The empty limiter never holds the next call back.
    resolver->resolve(places({"a"}));
    EXPECT_EQ(provider->calls.size(), 2u);
    fail(1, ProviderStatus::backendError);
    resolver->resolve(places({"a"}));
    EXPECT_EQ(provider->calls.size(), 3u);
}

TEST_F(PlaceContentResolverWithDelegateTest, WithAHoldingLimiterNewPlacesAreHandedOutInProgress) {
    // Built with a default error limiter, unlike the fixture's resolver.
    auto limited =
        PlaceContentResolverWithDelegate::create(provider, std::make_shared<orvane::ProviderCallErrorLimiterDefault>());
    auto delegate = std::make_shared<RecordingResolverDelegate>();
    limited->registerResolverDelegate(AnyResolverDelegate(delegate));
    limited->resolve(places({"a"}));
    fail(0, ProviderStatus::backendError);
    delegate->events.clear();

    // After the backendError the limiter holds the call back: b gets no provider call, and its
    // delegate hears a single resolve with inProgress.
    limited->resolve(places({"b"}));
    EXPECT_EQ(delegate->events, (Strings{"resolve"}));
    EXPECT_EQ(delegate->infos.back()->getStatus(), ProviderStatus::inProgress);
    EXPECT_EQ(provider->calls.size(), 1u);
}

TEST_F(PlaceContentResolverWithDelegateTest, AnAnswerBeforeAnyResolutionOnlyWarns) {
    testsupport::ScopedLogCapture capture;
    auto delegate = registered();
    // The fetch id "x" was never issued, and no resolution exists yet. The answer is only logged
    // as a warning and reaches no delegate.
    resolver->receiveUpdate("x", {content("a", "ua")}, {});
    EXPECT_TRUE(delegate->events.empty());
    const auto lines = capture->matching("No resolver info has been found to notify the delegates about the content");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, orvane::LogLevel::warning);
    EXPECT_EQ(lines[0].file, "provider/OrvaneProvider/PlaceContentResolverWithDelegate");
    EXPECT_EQ(lines[0].function, "onReceive()");
    // The debug trace on entry carries the same function signature as the warning.
    EXPECT_EQ(capture->matching("PlaceContentResolverWithDelegate onReceive")[0].function, "onReceive()");
}

TEST_F(PlaceContentResolverWithDelegateTest, LogLinesCarryTheirSourceAndSignature) {
    testsupport::ScopedLogCapture capture;
    registered();
    resolver->resolve(places({"a"})); // in progress
    // One in-progress resolution plus one answer passes through every logged step listed below.
    answer(0, {content("a", "ua")});  // re-resolution: notifyDelegates
    const std::vector<std::pair<std::string, std::string>> expected{
        {"PlaceContentResolverWithDelegate resolve", "resolve(places:)"},
        {"PlaceContentResolverWithDelegate onResolve", "onResolve(resolverInfo:)"},
        {"PlaceContentResolverWithDelegate notifyDelegatesInProgress", "notifyDelegatesInProgress()"},
        {"PlaceContentResolverWithDelegate onReceive", "onReceive()"},
        {"PlaceContentResolverWithDelegate notifyDelegates", "notifyDelegates(resolverInfo:)"},
    };
    for (const auto& [text, function] : expected) {
        const auto lines = capture->matching(text);
        ASSERT_FALSE(lines.empty()) << text;
        // A step may log more than once, so the latest line is checked.
        const auto& line = lines.back();
        EXPECT_EQ(line.message(), text);
        EXPECT_EQ(line.level, orvane::LogLevel::debug) << text;
        EXPECT_EQ(line.file, "provider/OrvaneProvider/PlaceContentResolverWithDelegate") << text;
        EXPECT_EQ(line.function, function) << text;
    }
}

// An entry dropped while its fetch was pending is re-created by the
// re-resolution that follows an answer, without a provider call; it must be
// asked at the next resolution.
TEST_F(PlaceContentResolverWithDelegateTest, APlaceReCreatedByAReResolutionIsAskedNextTime) {
    auto delegate = registered();
    resolver->resolve(places({"a", "b"}));
    // Drops b's cache entry while its fetch is still pending.
    resolver->cacheForTesting().removeObject("b"); // as the platform's cache may do
    // The re-resolution re-creates b without a provider call, so the result stays in progress.
    answer(0, {content("a", "ua")});
    EXPECT_EQ(delegate->infos.back()->getStatus(), ProviderStatus::inProgress);
    ASSERT_EQ(provider->calls.size(), 1u);

    resolver->resolve(places({"a", "b"}));
    ASSERT_EQ(provider->calls.size(), 2u);
    // The re-created entry is treated as new, so only b is asked.
    EXPECT_EQ(ids(provider->calls[1].places), (Strings{"b"}));
    answer(1, {content("b", "ub")});
    EXPECT_EQ(delegate->infos.back()->getStatus(), ProviderStatus::success);
    EXPECT_EQ(uniqIds(delegate->infos.back()->getContentPlaceList()), (Strings{"ua", "ub"}));
}

TEST_F(PlaceContentResolverWithDelegateTest, AProviderAnsweringFromInsideFetchContentDoesNotDeadlock) {
    auto delegate = registered();
    // Answers synchronously, from inside fetchContent, before resolve has returned.
    provider->onFetch = [](const FakeProvider::Call& call, const std::shared_ptr<orvane::Receiver>& receiver) {
        std::vector<orvane::PlaceContentPtr> contents;
        for (const auto& place : call.places) contents.push_back(content(place->getId(), "u" + place->getId()));
        receiver->receiveUpdate(call.fetchId, contents, {});
    };
    auto info = resolver->resolve(places({"a"}));
    // resolve still reports inProgress, but the delegate has already heard inProgress and then a
    // success. No tasks are left queued.
    EXPECT_EQ(info->getStatus(), ProviderStatus::inProgress);
    EXPECT_EQ(delegate->events, (Strings{"inProgress", "resolve"}));
    EXPECT_EQ(delegate->infos.back()->getStatus(), ProviderStatus::success);
    EXPECT_EQ(world.pendingTaskCount(), 0u);

    // The plain resolver too.
    auto plain = orvane::PlaceContentResolver::create(provider);
    plain->resolve(places({"z"}));
    // The first resolve was answered synchronously, so the second is served from the cache with
    // uz.
    EXPECT_EQ(uniqIds(plain->resolve(places({"z"}))->getContentPlaceList()), (Strings{"uz"}));
}

TEST_F(PlaceContentResolverWithDelegateTest, DelegatesMayCallBackAndEachNotificationWalksItsOwnList) {
    auto first = registered();
    auto second = registered();
    auto late = std::make_shared<RecordingResolverDelegate>();
    // The hook is stored in a delegate the resolver holds, so capturing a weak pointer avoids a
    // shared_ptr cycle.
    std::weak_ptr<PlaceContentResolverWithDelegate> weak = resolver;
    std::vector<orvane::ProviderStatus> nested;
    bool calledBack = false;
    first->onResolveHook = [&, weak](const std::shared_ptr<orvane::ResolverInfo>&) {
        auto self = weak.lock();
        // calledBack lets the hook act only once, so the nested resolve cannot recurse.
        if (!self || calledBack) return;
        calledBack = true;
        // Runs during the outer notification. Place a is already cached, so the nested resolve
        // returns success and notifies the current list, which still includes `second`.
        nested.push_back(self->resolve(places({"a"}))->getStatus());
        self->unregisterResolverDelegate(AnyResolverDelegate(second));
        self->registerResolverDelegate(AnyResolverDelegate(late));
    };

    resolver->resolve(places({"a"}));
    answer(0, {content("a", "ua")});
    // `second` gets inProgress, then the nested resolve, then the outer resolve. The outer
    // notification keeps walking the list it began with, so the later unregister and register do
    // not change it.
    ASSERT_EQ(nested, (std::vector<ProviderStatus>{ProviderStatus::success}));
    // The outer notification still reached `second`; `late` came in afterwards.
    EXPECT_EQ(second->events, (Strings{"inProgress", "resolve", "resolve"}));
    EXPECT_TRUE(late->events.empty());

    resolver->resolve(places({"a"}));
    EXPECT_EQ(second->events.size(), 3u);
    // From this resolution on, `second` is gone and `late` is notified.
    EXPECT_EQ(late->events, (Strings{"resolve"}));
}

} // namespace

} // namespace ORVANE_UNITY_ID

/*
 * Tests Promise: settlement through a resolver, chaining with map, then, catchError and ensure,
 * and the queues that steps run on. The fixture's World installs a simulated platform whose queues
 * run only inside runUntilIdle. A test can therefore check that no step ran inside the call that
 * registered or settled it, then drain the queues and check the order. Other cases cover
 * rejections flowing past map and then, cancellation when the last resolver or a step's queue is
 * dropped, settlement from another thread, and the shared transformation queue.
 */
#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/Promise.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::DispatchQueueUtils;
using orvane::Promise;
using orvane::PromiseError;
using orvane::PromiseQueues;

class PromiseTest : public ::testing::Test {
protected:
    // Installs the simulated platform; steps queued on its main queue run only in runUntilIdle.
    platform::sim::World world;
    // Record of the steps, in the order they ran.
    std::vector<std::string> seen;
};

TEST_F(PromiseTest, StepsRunOnTheirQueueNeverInsideTheCallAndInRegistrationOrder) {
    auto settled = Promise<int>::fulfilled(1);
    auto [pending, resolver] = Promise<int>::pending();
    auto record = [this](std::string name) {
        return [this, name](int value) { seen.push_back(name + std::to_string(value)); };
    };
    settled.map(record("a"));
    pending.map(record("b"));
    pending.ensure([this] { seen.push_back("ensure"); });
    pending.map(record("c"));
    resolver.fulfil(2);
    settled.map(record("d"));
    EXPECT_TRUE(seen.empty()) << "a step ran inside the call";

    world.runUntilIdle();
    // Step a was queued at registration because its promise was already settled. Steps b, ensure
    // and c were queued in registration order when fulfil(2) ran, and d was queued after them,
    // which gives a1, b2, ensure, c2, d1.
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b2", "ensure", "c2", "d1"}));
}

TEST_F(PromiseTest, TheFirstSettlementWins) {
    auto [promise, resolver] = Promise<std::string>::pending();
    // A copied resolver settles the same promise.
    auto copy = resolver;
    EXPECT_TRUE(promise.isPending());
    EXPECT_TRUE(copy.fulfil("first"));
    // Once the promise is settled, fulfil and reject both return false and change nothing.
    EXPECT_FALSE(resolver.fulfil("second"));
    EXPECT_FALSE(resolver.reject(PromiseError::other("late")));
    promise.map([this](const std::string& v) { seen.push_back(v); });
    // Never runs, because the promise was fulfilled.
    promise.catchError([this](const PromiseError& e) { seen.push_back(e.text()); });
    world.runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::string>{"first"});
    EXPECT_EQ(promise.value(), "first");
    EXPECT_FALSE(promise.error());
}

TEST_F(PromiseTest, MapAndThenChainValuesAcrossQueues) {
    auto [inner, innerResolver] = Promise<std::string>::pending();
    bool onTransformation = false;
    auto chained = Promise<int>::fulfilled(2)
                       .map(
                           [&](int v) {
                               // Records whether the step ran on the queue passed as map's second
                               // argument.
                               onTransformation = PromiseQueues::transformation()->isCurrent();
                               return v * 3;
                           },
                           PromiseQueues::transformation())
                       .then([inner = inner](int v) {
                           return inner.map([v](const std::string& s) { return s + std::to_string(v); });
                       })
                       .map([this](const std::string& s) { seen.push_back(s); });
    world.runUntilIdle();
    EXPECT_TRUE(onTransformation);
    EXPECT_TRUE(chained.isPending()) << "then() waits for the promise its step answers";

    innerResolver.fulfil("x");
    world.runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::string>{"x6"});
    // The last map's step returns nothing, so the chain's value is std::monostate.
    EXPECT_EQ(chained.value(), std::monostate{});
}

TEST_F(PromiseTest, ARejectionSkipsMapAndThenAndReachesCatchAndEnsureUnchanged) {
    struct Case {
        const char* name;
        // Builds a chain from the rejected promise; the second case ignores it and rejects inside
        // then instead.
        std::function<Promise<int>(Promise<int>)> chain;
    };
    const std::vector<Case> cases{
        {"rejected at the start", [](Promise<int> p) { return p.map([](int v) { return v + 1; }); }},
        {"rejected by then's promise",
         [](Promise<int>) {
             return Promise<int>::fulfilled(1).then(
                 [](int) { return Promise<int>::rejected(PromiseError::cancelled()); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        auto rejected = Promise<int>::rejected(PromiseError::cancelled());
        auto end = c.chain(rejected)
                       .map([this](int) {
                           seen.push_back("map");
                           return 0;
                       })
                       .catchError([this](const PromiseError& e) { seen.push_back("catch " + e.text()); })
                       .ensure([this] { seen.push_back("ensure"); });
        world.runUntilIdle();
        // map is skipped, catch sees the cancelled error, and ensure runs after it.
        EXPECT_EQ(seen, (std::vector<std::string>{"catch cancelled", "ensure"}));
        // catchError with a void handler does not recover, so the cancelled error reaches the end
        // of the chain unchanged.
        ASSERT_TRUE(end.error());
        EXPECT_TRUE(end.error()->isCancelled());
    }
}

TEST_F(PromiseTest, CatchAndEnsurePassAFulfilmentOn) {
    auto end =
        Promise<int>::fulfilled(7).catchError([this](const PromiseError&) { seen.push_back("catch"); }).ensure([this] {
            seen.push_back("ensure");
        });
    world.runUntilIdle();
    // catchError is skipped on fulfilment, and the value 7 passes through it and through ensure.
    EXPECT_EQ(seen, std::vector<std::string>{"ensure"});
    EXPECT_EQ(end.value(), 7);
}

TEST_F(PromiseTest, ErrorKindsAndTexts) {
    struct Case {
        PromiseError error;
        PromiseError::Kind kind;
        bool cancelled;
        std::string text;
    };
    // badInput prefixes "bad input: ", cancelled adds ": " and the reason only when one is given,
    // and other keeps its text as given.
    const std::vector<Case> cases{
        {PromiseError::badInput("not bytes"), PromiseError::Kind::badInput, false, "bad input: not bytes"},
        {PromiseError::cancelled(), PromiseError::Kind::cancelled, true, "cancelled"},
        {PromiseError::cancelled("time limit"), PromiseError::Kind::cancelled, true, "cancelled: time limit"},
        {PromiseError::other("HTTP status 404"), PromiseError::Kind::other, false, "HTTP status 404"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.kind(), c.kind) << c.text;
        EXPECT_EQ(c.error.isCancelled(), c.cancelled) << c.text;
        EXPECT_EQ(c.error.text(), c.text);
    }
}

TEST_F(PromiseTest, APromiseWhoseLastResolverGoesUnsettledIsCancelledAndItsChainRunsAndIsFreed) {
    // Each step captures the sentinel, so watch shows whether any step closure is still held.
    auto sentinel = std::make_shared<int>(0);
    std::weak_ptr<int> watch = sentinel;
    std::optional<Promise<int>> last;
    {
        auto [promise, resolver] = Promise<int>::pending();
        auto copy = resolver;
        last = promise.map([sentinel](int v) { return v + *sentinel; })
                   .then([sentinel](int v) { return Promise<int>::fulfilled(v); })
                   .catchError([this, sentinel](const PromiseError& e) { seen.push_back(e.text()); })
                   .ensure([this, sentinel] { seen.push_back("ensure"); });
        // Dropping the local owner leaves only the step closures keeping the sentinel alive.
        sentinel.reset();
        { auto dropped = std::move(resolver); }
        world.runUntilIdle();
        EXPECT_TRUE(promise.isPending()) << "a copy of the resolver is left";
        EXPECT_TRUE(seen.empty());
    }
    // Leaving the scope destroyed the last resolver copy, which rejected the promise as cancelled.
    // map and then were skipped, and catch and ensure ran.
    world.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"cancelled: dropped before settling", "ensure"}));
    ASSERT_TRUE(last->error());
    EXPECT_TRUE(last->error()->isCancelled());
    // Releasing the last promise lets the chain go, and any step still held would keep the
    // sentinel alive.
    last.reset();
    EXPECT_TRUE(watch.expired()) << "the settled chain keeps nothing";
}

TEST_F(PromiseTest, AStepDroppedWithItsQueueCancelsTheNextPromise) {
    auto doomed = orvane::DispatchQueue::create("doomed");
    // The step is queued on doomed, which never runs before it is dropped.
    auto next = Promise<int>::fulfilled(1).map([this](int) { seen.push_back("ran"); }, doomed);
    next.catchError([this](const PromiseError& e) { seen.push_back(e.text()); });
    // Dropping the queue discards the step and rejects next at once, before any queue runs.
    doomed.reset();
    ASSERT_TRUE(next.error());
    EXPECT_TRUE(next.error()->isCancelled());
    world.runUntilIdle();
    // The catch handler ran on the main queue, and the dropped step never ran.
    EXPECT_EQ(seen, std::vector<std::string>{"cancelled: dropped before settling"});
}

TEST_F(PromiseTest, ASettlementFromAnotherThreadRunsTheStepsOnTheirQueue) {
    auto [promise, resolver] = Promise<int>::pending();
    // With no queue given, map's step runs on the main queue.
    promise.map([this](int v) {
        EXPECT_TRUE(DispatchQueueUtils::main()->isCurrent());
        seen.push_back(std::to_string(v));
    });
    // The lambda holds its own resolver copy, and fulfilling from this thread only queues the
    // step.
    std::thread settler([resolver = resolver] { resolver.fulfil(5); });
    settler.join();
    // Nothing ran on the settling thread.
    EXPECT_TRUE(seen.empty());
    world.runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::string>{"5"});
}

TEST_F(PromiseTest, TheTransformationQueueIsItsOwnAndFollowsThePlatform) {
    auto transformation = PromiseQueues::transformation();
    // Repeated calls give the same queue.
    EXPECT_EQ(PromiseQueues::transformation(), transformation);
    EXPECT_EQ(DispatchQueueUtils::transformation(), transformation) << "one shared queue, two names";
    EXPECT_NE(transformation, DispatchQueueUtils::main());
    EXPECT_NE(transformation, DispatchQueueUtils::userInitiated());
    {
        // A new world brings a new transformation queue.
        platform::sim::World other;
        EXPECT_NE(PromiseQueues::transformation(), transformation);
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID

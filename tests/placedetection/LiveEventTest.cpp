/*
 * Checks LiveEventGenerator and LiveEvent against a simulated world whose key-value stores hold
 * the generator's history of location ids. Each computation compares the enabled location places
 * it gets with the stored ordered history and sends listeners the entries in current order, then
 * the exits in stored order. It writes the history back only when the ordered ids change, and
 * retries a failed write. The fixture's Recorder collects each batch as "TYPE hash" strings, and
 * storedHistory reads the suite back directly. The LiveEvent tests cover its JSON encoding, its
 * millisecond timestamp and reading its type back from text.
 */
#include "DetectionTestSupport.hpp"

#include "OrvaneCommon/DataHolderUserDefaults.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneDetection/LiveEvent.hpp"
#include "OrvaneDetection/LiveEventGenerator.hpp"
#include "platform/sim/World.hpp"
#include "OrvaneProvider/context/model/motion/MotionContext.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

namespace ORVANE_UNITY_ID {

namespace {

using namespace detectiontest;
using orvane::LiveEvent;
using orvane::LiveEventGenerator;
using orvane::LiveEventType;
using Strings = std::vector<std::string>;

class LiveEventGeneratorTest : public ::testing::Test {
protected:
    std::vector<std::string> storedHistory() {
        orvane::DataHolderUserDefaults holder("LiveEventGenerator");
        return holder.loadCodableObject<Strings>("com.tandrel.keyLiveEventHistory").value_or(Strings{"<none>"});
    }

    // Backs the key-value stores the generator reads and writes, and gives tests access to the
    // suite's write counter.
    platform::sim::World world;
    std::shared_ptr<Recorder> listener = std::make_shared<Recorder>("listener");
};

TEST_F(LiveEventGeneratorTest, EntersInCurrentOrderThenExitsInStoredOrderOverThreeComputations) {
    LiveEventGenerator generator;
    generator.registerListener(listener);
    auto a = location("A", 5.0);
    auto b = location("B", 1.0);
    auto c = location("C");

    // {A,B} enters both; {B,C} enters C and exits A; the first {} exits B then C in stored order;
    // the second {} still calls the listener, with an empty batch.
    generator.computeEvents({a, b});
    generator.computeEvents({b, c});
    generator.computeEvents({});
    generator.computeEvents({});

    EXPECT_EQ(listener->liveEvents,
              (std::vector<Strings>{{"ENTER A", "ENTER B"}, {"ENTER C", "EXIT A"}, {"EXIT B", "EXIT C"}, {}}));
    // The history is an empty list, not removed.
    EXPECT_EQ(storedHistory(), Strings{});
    ASSERT_TRUE(generator.getEventList().has_value());
    EXPECT_TRUE(generator.getEventList()->empty());
}

TEST_F(LiveEventGeneratorTest, HistoryCarriesOverARestartOfTheGenerator) {
    {
        LiveEventGenerator first;
        first.computeEvents({location("A"), location("B")});
    }
    // Destroying the generator leaves the history in the suite for the next generator to read.
    EXPECT_EQ(storedHistory(), (Strings{"A", "B"}));

    LiveEventGenerator restarted;
    restarted.registerListener(listener);
    EXPECT_FALSE(restarted.getEventList().has_value());
    restarted.computeEvents({location("B"), location("C")});

    // The restarted generator starts from the stored {A,B}, so B is neither entered nor exited
    // again.
    EXPECT_EQ(listener->liveEvents, (std::vector<Strings>{{"ENTER C", "EXIT A"}}));
    EXPECT_EQ(storedHistory(), (Strings{"B", "C"}));
}

// Before, every computation decoded the history, encoded it again and
// rewrote the suite: on a phone, a file write a second while ranging.
TEST_F(LiveEventGeneratorTest, TheHistoryIsWrittenOnlyWhenTheOrderedIdsChange) {
    auto suite = world.keyValueStores().suiteStore("LiveEventGenerator");
    auto a = location("A");
    auto b = location("B");
    {
        LiveEventGenerator generator;
        generator.registerListener(listener);
        generator.computeEvents({a, b});
        // Counts writes to the suite: one for the first history.
        EXPECT_EQ(suite->synchronizeCount(), 1u);
        // The beacon is not a location place, so the ids stay A, B: no write and an empty event
        // batch each time.
        for (int i = 0; i < 3; ++i) generator.computeEvents({a, b, beacon(1, -60)});
        EXPECT_EQ(suite->synchronizeCount(), 1u);
        generator.computeEvents({b, a}); // a new order: exits come out in stored order
        EXPECT_EQ(suite->synchronizeCount(), 2u);
        EXPECT_EQ(storedHistory(), (Strings{"B", "A"}));
        EXPECT_EQ(listener->liveEvents, (std::vector<Strings>{{"ENTER A", "ENTER B"}, {}, {}, {}, {}}));
    }
    // A restart reads the history back and writes nothing while it holds.
    LiveEventGenerator restarted;
    restarted.computeEvents({b, a});
    EXPECT_EQ(suite->synchronizeCount(), 2u);

    // A failed write is tried again at the next computation.
    suite->setFailsToSynchronize(true);
    restarted.computeEvents({a});
    suite->setFailsToSynchronize(false);
    restarted.computeEvents({a});
    // Two more than before: the failed attempt and its retry at the next computation, though {A}
    // did not change in between.
    EXPECT_EQ(suite->synchronizeCount(), 4u);
    EXPECT_EQ(storedHistory(), Strings{"A"});

    // clear() empties the history kept in memory too.
    restarted.clear();
    restarted.registerListener(listener);
    listener->liveEvents.clear();
    restarted.computeEvents({a});
    // A enters again because the history is empty.
    EXPECT_EQ(listener->liveEvents, (std::vector<Strings>{{"ENTER A"}}));
}

TEST_F(LiveEventGeneratorTest, OnlyEnabledPlaceLocationsTakePart) {
    LiveEventGenerator generator;
    generator.registerListener(listener);
    auto a = location("A");
    auto disabled = location("D", std::nullopt, false);

    // The beacon, the plain place and the disabled location are all left out, so only A is stored.
    generator.computeEvents({beacon(1, -60), other("O"), a, disabled});
    EXPECT_EQ(storedHistory(), Strings{"A"});

    a->setLiveEventEnable(false); // turned off while in the history
    generator.computeEvents({a, disabled});

    // A disabled place counts as absent, so A exits even though it was passed in.
    EXPECT_EQ(listener->liveEvents, (std::vector<Strings>{{"ENTER A"}, {"EXIT A"}}));
    EXPECT_EQ(storedHistory(), Strings{});
}

TEST_F(LiveEventGeneratorTest, UnreadableHistoryCountsAsEmpty) {
    // A value that does not decode as a list of strings.
    world.keyValueStores()
        .suite("LiveEventGenerator")
        ->set("com.tandrel.keyLiveEventHistory", std::string("{\"not\": \"a list\"}"));
    LiveEventGenerator generator;
    generator.registerListener(listener);
    generator.computeEvents({location("A")});
    // Treated as an empty history: A enters, and the stored value is replaced by {"A"}.
    EXPECT_EQ(listener->liveEvents, (std::vector<Strings>{{"ENTER A"}}));
    EXPECT_EQ(storedHistory(), Strings{"A"});
}

TEST_F(LiveEventGeneratorTest, LogsTheComparisonAndClearEmptiesTheSuite) {
    testsupport::ScopedLogCapture capture;
    LiveEventGenerator generator;
    generator.computeEvents({location("A"), location("B")});
    generator.computeEvents({location("B"), location("C")});

    const auto lines = capture->matching("LiveEventGenerator computeEvents");
    // One comparison line per computation.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].message(),
              "LiveEventGenerator computeEvents oldPlacesLocationIds =2, entries=[C], exits=[\"A\"]");
    EXPECT_EQ(lines[1].file, "placedetection/OrvaneDetection/LiveEventGenerator");
    EXPECT_EQ(lines[1].function, "computeEvents(forPlaces:)");
    // The notify line also appears once per computation.
    EXPECT_EQ(capture->matching("LiveEventGenerator notifyDispatchers").size(), 2u);

    generator.clear();
    // clear() removes the suite's entry rather than storing an empty list.
    EXPECT_EQ(storedHistory(), Strings{"<none>"});
    EXPECT_TRUE(generator.getEventList().has_value()); // the events stay
}

TEST(LiveEventTest, EncodesMembersInOrderLeavingAbsentOnesOut) {
    platform::sim::World world;
    LiveEvent event(1767225600.125, "zone-1", LiveEventType::geofenceEnter);
    // Absent members are left out. The seconds are written as milliseconds, keeping the fraction:
    // 1767225600.125 s gives 1767225600125.0.
    EXPECT_EQ(event.encode().dump(), R"({"zone":"zone-1","type":"ENTER","ts":1767225600125.0})");

    platform::Location fix;
    fix.coordinate = {48.5, 2.25};
    fix.horizontalAccuracy = 12.0;
    auto proba = std::make_shared<orvane::MotionProba>(orvane::MotionType::WALKING, std::nullopt, 95.0);
    auto context = std::make_shared<orvane::MotionContext>(proba);
    context->setStartingDate(1000);
    context->setLastUpdate(2000);
    // Each feed returns the event, so the calls chain.
    event.feedFromLastLocation(fix).feedFromForeGround(true).feedFromContext(context);

    EXPECT_EQ(event.encode().dump(),
              R"({"lat":48.5,"lng":2.25,"zone":"zone-1","type":"ENTER","ts":1767225600125.0,"accuracy":12.0,)"
              R"("app_state":"fg","motion_context":)" +
                  context->encode().dump() + "}");

    event.feedFromLastLocation(std::nullopt).feedFromForeGround(std::nullopt).feedFromContext(nullptr);
    // Clearing the foreground state writes "bg", unlike an event never fed, which has no
    // app_state.
    EXPECT_EQ(event.encode().dump(), R"({"zone":"zone-1","type":"ENTER","ts":1767225600125.0,"app_state":"bg"})");
    event.feedFromForeGround(false);
    EXPECT_EQ(event.getAppState(), "bg");
}

TEST(LiveEventTest, TimestampIsTakenFromTheClockAndWrittenInMillisecondsWithItsFraction) {
    platform::sim::World::Options options;
    options.epochSeconds = 0.0;
    platform::sim::World world(options);
    // The clock starts at epoch 0 and advances 0.25 s, so the event's timestamp is 0.25 and its ts
    // is 250.0 ms.
    world.advance(0.25);
    LiveEvent event(*location("L"), LiveEventType::geofenceExit);
    EXPECT_EQ(event.getTimestamp(), 0.25);
    // An event made from a place takes the place's id as its hash.
    EXPECT_EQ(event.getHash(), "L");
    EXPECT_EQ(event.getType(), LiveEventType::geofenceExit);
    EXPECT_EQ(event.encode().dump(), R"({"zone":"L","type":"EXIT","ts":250.0})");
}

TEST(LiveEventTest, TypeReadsBackOnlyFromItsExactRawValues) {
    EXPECT_EQ(orvane::liveEventTypeFromRawValue("ENTER"), LiveEventType::geofenceEnter);
    EXPECT_EQ(orvane::liveEventTypeFromRawValue("EXIT"), LiveEventType::geofenceExit);
    // Matching is exact: a different case, an empty string or a trailing space give no type.
    for (const char* text : {"enter", "Exit", "", "ENTER "}) {
        EXPECT_EQ(orvane::liveEventTypeFromRawValue(text), std::nullopt) << text;
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID

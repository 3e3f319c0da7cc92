/*
 * Checks the motion model. It covers how a platform activity sample becomes a kind, an optional
 * sub-kind and a probability, and the raw string names of the kinds. It also covers JSON encoding
 * and strict decoding of MotionProba, MotionContext and GlobalContext. ordered_json keeps keys in
 * the order they are written, so the dumped strings are compared with that order. Decoding gives
 * an empty result when any member is missing, has the wrong type or has an unknown value. Extra
 * keys and null optional members are accepted.
 */
#include "platform/sim/World.hpp"
#include "OrvaneProvider/context/model/GlobalContext.hpp"
#include "OrvaneProvider/context/model/motion/MotionContext.hpp"
#include "OrvaneProvider/context/model/motion/MotionProba.hpp"
#include "OrvaneProvider/context/model/motion/MotionType.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ORVANE_UNITY_ID {

namespace {

using nlohmann::ordered_json;
using orvane::GlobalContext;
using orvane::MotionContext;
using orvane::MotionProba;
using orvane::MotionType;
using platform::MotionActivity;

// Each name sets its flag; a name that matches none of them is ignored.
MotionActivity sample(std::initializer_list<const char*> flags, int confidence = 2) {
    MotionActivity activity;
    // Copying each name into std::string makes == compare text instead of pointers.
    for (std::string flag : flags) {
        if (flag == "stationary") activity.stationary = true;
        if (flag == "walking") activity.walking = true;
        if (flag == "running") activity.running = true;
        if (flag == "automotive") activity.automotive = true;
        if (flag == "cycling") activity.cycling = true;
        if (flag == "unknown") activity.unknown = true;
    }
    activity.confidence = confidence;
    return activity;
}

TEST(MotionModelTest, SamplesGiveKindWithMovingFlagsFirstAndStillAsTheOnlySubKind) {
    struct Case {
        MotionActivity activity;
        MotionType type;
        std::optional<MotionType> subtype;
    };
    // Case by case: automotive wins over cycling, cycling over walking, and running over walking.
    // stationary alone gives STILL, and next to a moving flag it becomes sub-kind STILL. No flag,
    // or only unknown, gives UNKNOWN.
    const std::vector<Case> cases{
        {sample({}), MotionType::UNKNOWN, std::nullopt},
        {sample({"unknown"}), MotionType::UNKNOWN, std::nullopt},
        {sample({"stationary"}), MotionType::STILL, std::nullopt},
        {sample({"automotive", "stationary"}), MotionType::IN_VEHICLE, MotionType::STILL},
        {sample({"running", "walking"}), MotionType::RUNNING, std::nullopt},
        {sample({"cycling", "walking", "stationary"}), MotionType::ON_BICYCLE, MotionType::STILL},
        {sample({"automotive", "cycling"}), MotionType::IN_VEHICLE, std::nullopt},
        {sample({"walking"}), MotionType::WALKING, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const MotionProba proba(cases[i].activity);
        EXPECT_EQ(proba.getType(), cases[i].type) << "case " << i;
        EXPECT_EQ(proba.getSubtype(), cases[i].subtype) << "case " << i;
    }
}

TEST(MotionModelTest, ConfidenceMapsToProbabilityWithMinusOneOutOfRange) {
    // Only confidences 0, 1 and 2 map to 15, 50 and 95; any other value, negative or too large,
    // gives -1.
    const std::vector<std::pair<int, double>> cases{{0, 15.0}, {1, 50.0}, {2, 95.0}, {3, -1.0}, {-1, -1.0}, {99, -1.0}};
    for (const auto& [confidence, proba] : cases) {
        EXPECT_EQ(MotionProba::extractProba(sample({"walking"}, confidence)), proba) << confidence;
    }
}

TEST(MotionModelTest, RawValuesAreExactAndCaseSensitive) {
    EXPECT_EQ(orvane::motionTypeFromRawValue("ON_FOOT"), MotionType::ON_FOOT);
    EXPECT_EQ(orvane::motionTypeFromRawValue("TILTING"), MotionType::TILTING);
    EXPECT_EQ(orvane::toRawValue(MotionType::IN_VEHICLE), "IN_VEHICLE");
    // Matching is exact: lowercase and empty names give no kind.
    EXPECT_FALSE(orvane::motionTypeFromRawValue("walking"));
    EXPECT_FALSE(orvane::motionTypeFromRawValue(""));
}

TEST(MotionModelTest, MotionProbaIsWrittenInKeyOrderWithoutAbsentSubtype) {
    // An absent subtype is left out, not written as null, and the probability is written as a
    // double, so 95 becomes 95.0.
    EXPECT_EQ(MotionProba(MotionType::WALKING, std::nullopt, 95).encode().dump(), R"({"type":"WALKING","proba":95.0})");
    EXPECT_EQ(MotionProba(MotionType::IN_VEHICLE, MotionType::STILL, 50).encode().dump(),
              R"({"type":"IN_VEHICLE","subtype":"STILL","proba":50.0})");
}

TEST(MotionModelTest, MotionProbaDecodingIsStrict) {
    auto plain = MotionProba::decode(ordered_json::parse(R"({"type":"STILL","proba":50})"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->getType(), MotionType::STILL);
    EXPECT_FALSE(plain->getSubtype());
    EXPECT_EQ(plain->getProba(), 50.0);

    // A null subtype decodes as absent, and the extra key "x" is ignored.
    auto nullSubtype = MotionProba::decode(ordered_json::parse(R"({"type":"STILL","subtype":null,"proba":50,"x":1})"));
    ASSERT_TRUE(nullSubtype);
    EXPECT_FALSE(nullSubtype->getSubtype());

    // Rejected in turn: lowercase type, missing proba, missing type, proba as a string, unknown
    // subtype, numeric type, and an array instead of an object.
    for (const char* bad : {R"({"type":"walking","proba":50})", R"({"type":"WALKING"})", R"({"proba":50})",
                            R"({"type":"WALKING","proba":"50"})", R"({"type":"WALKING","subtype":"x","proba":1})",
                            R"({"type":1,"proba":1})", R"([1])"}) {
        EXPECT_FALSE(MotionProba::decode(ordered_json::parse(bad))) << bad;
    }
}

TEST(MotionModelTest, MotionContextTakesTheWallClockAndRoundTripsItsTimestamps) {
    platform::sim::World world;
    world.advance(1.5);
    MotionContext context(std::make_shared<MotionProba>(MotionType::WALKING, std::nullopt, 95));
    // On construction both dates take the world clock in whole milliseconds.
    const auto expected = static_cast<std::int64_t>(world.now() * 1000);
    EXPECT_EQ(context.getLastUpdate(), expected);
    EXPECT_EQ(context.getStartingDate(), expected);

    context.setStartingDate(1000);
    // A negative timestamp is kept as it is and survives the round trip.
    context.setLastUpdate(-5);
    const auto json = context.encode();
    EXPECT_EQ(json.dump(), R"({"mostProbable":{"type":"WALKING","proba":95.0},"startingDate":1000,"lastUpdate":-5})");

    auto decoded = MotionContext::decode(json);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->getStartingDate(), 1000);
    EXPECT_EQ(decoded->getLastUpdate(), -5);
    EXPECT_EQ(decoded->getMostProbable()->getType(), MotionType::WALKING);
}

TEST(MotionModelTest, MotionContextDecodingFailsOnAnyBadMember) {
    // Rejected in turn: missing lastUpdate, startingDate as a string, fractional startingDate, a
    // bad nested type, missing mostProbable, and a startingDate larger than any int64.
    for (const char* bad : {
             R"({"mostProbable":{"type":"STILL","proba":1},"startingDate":1})",
             R"({"mostProbable":{"type":"STILL","proba":1},"startingDate":"1","lastUpdate":2})",
             R"({"mostProbable":{"type":"STILL","proba":1},"startingDate":1.5,"lastUpdate":2})",
             R"({"mostProbable":{"type":"still","proba":1},"startingDate":1,"lastUpdate":2})",
             R"({"startingDate":1,"lastUpdate":2})",
             R"({"mostProbable":{"type":"STILL","proba":1},"startingDate":18446744073709551615,"lastUpdate":2})",
         }) {
        EXPECT_FALSE(MotionContext::decode(ordered_json::parse(bad))) << bad;
    }
}

TEST(MotionModelTest, GlobalContextWritesAnAbsentMotionAsAnEmptyObject) {
    platform::sim::World world;
    // With no motion, the whole context encodes as an empty object.
    EXPECT_EQ(GlobalContext().encode().dump(), "{}");
    auto motion = std::make_shared<MotionContext>(std::make_shared<MotionProba>(MotionType::STILL, std::nullopt, 15));
    motion->setStartingDate(1);
    motion->setLastUpdate(2);
    EXPECT_EQ(GlobalContext(motion).encode().dump(),
              R"({"motion":{"mostProbable":{"type":"STILL","proba":15.0},"startingDate":1,"lastUpdate":2}})");

    // An empty object, a null motion and an unrelated key each decode to a context without motion.
    for (const char* empty : {"{}", R"({"motion":null})", R"({"other":3})"}) {
        auto decoded = GlobalContext::decode(ordered_json::parse(empty));
        ASSERT_TRUE(decoded) << empty;
        EXPECT_FALSE(decoded->getMotion()) << empty;
    }
    auto decoded = GlobalContext::decode(GlobalContext(motion).encode());
    ASSERT_TRUE(decoded);
    ASSERT_TRUE(decoded->getMotion());
    EXPECT_EQ(decoded->getMotion()->getLastUpdate(), 2);
    // A motion that is present but fails to decode makes the whole decode fail; it is not dropped.
    EXPECT_FALSE(GlobalContext::decode(ordered_json::parse(R"({"motion":{"mostProbable":{}}})")));
    EXPECT_FALSE(GlobalContext::decode(ordered_json::parse(R"({"motion":5})")));
}

} // namespace

} // namespace ORVANE_UNITY_ID

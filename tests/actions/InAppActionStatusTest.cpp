/*
 * Checks that both status enums convert to raw int64 values and back. Known values round-trip, and
 * out-of-range values, including the int64 extremes, read as std::nullopt.
 */
#include "OrvaneActions/inappaction/enums/InAppActionRemoveStatus.hpp"
#include "OrvaneActions/inappaction/enums/InAppActionStatus.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::InAppActionRemoveStatus;
using orvane::InAppActionStatus;

// Both statuses cross the host's interfaces as raw values: each known value
// reads back as itself, anything else as none.
TEST(InAppActionStatusTest, RawValuesReadBackAndUnknownOnesAnswerNone) {
    const std::int64_t unknownStatus[] = {-1, 3, std::numeric_limits<std::int64_t>::min(),
                                          std::numeric_limits<std::int64_t>::max()};
    for (auto status : {InAppActionStatus::done, InAppActionStatus::inProgress, InAppActionStatus::waitingForAction}) {
        EXPECT_EQ(orvane::inAppActionStatusFromRawValue(orvane::rawValue(status)), status);
    }
    // waitingForAction has raw value 2, so 3 is the first unknown status value.
    EXPECT_EQ(orvane::rawValue(InAppActionStatus::waitingForAction), 2);
    for (auto raw : unknownStatus) EXPECT_EQ(orvane::inAppActionStatusFromRawValue(raw), std::nullopt) << raw;

    const std::int64_t unknownReason[] = {-1, 2, std::numeric_limits<std::int64_t>::max()};
    for (auto reason : {InAppActionRemoveStatus::notInProximity, InAppActionRemoveStatus::conditionNotValid}) {
        EXPECT_EQ(orvane::inAppActionRemoveStatusFromRawValue(orvane::rawValue(reason)), reason);
    }
    // conditionNotValid has raw value 1, as the manager tests' "remove a 1" journal line shows, so
    // 2 is unknown.
    EXPECT_EQ(orvane::rawValue(InAppActionRemoveStatus::conditionNotValid), 1);
    for (auto raw : unknownReason) EXPECT_EQ(orvane::inAppActionRemoveStatusFromRawValue(raw), std::nullopt) << raw;
}

} // namespace

} // namespace ORVANE_UNITY_ID

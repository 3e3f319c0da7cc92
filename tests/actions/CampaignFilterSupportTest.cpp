/*
 * Two groups of tests on the campaign filter helpers. First, prettyJson must give the same text
 * whether it is fed a list of entries or a ValueMap, across key order, escaping, nesting and
 * numbers JSON cannot write. Second, each of the three campaign filters is run against a SQLite
 * store whose reads are made to fail on purpose. Each filter must refuse the notification and log
 * one error line, and decide by its cap again once reads work.
 */
#include "CampaignFilterTestSupport.hpp"
#include "OrvaneActions/notification/filters/campaign/CampaignFilterSupport.hpp"
#include "OrvaneActions/notification/filters/campaign/NotificationFilterCampaignCooldownTimer.hpp"
#include "OrvaneActions/notification/filters/campaign/NotificationFilterCampaignInLapseTime.hpp"
#include "OrvaneActions/notification/filters/campaign/NotificationFilterCampaignSpamMax.hpp"
#include "platform/sim/SQLiteFaultVfs.hpp"
#include "platform/sim/SimFiles.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::JsonValue;
using orvane::ValueMap;
namespace campaignfilters = orvane::campaignfilters;

// The filters write their state from a few entries; the text must be the one
// the map of those entries gives, byte for byte, since stored rows and the
// records' log lines hold it.
TEST(CampaignFilterSupportTest, TheStateTextOfEntriesIsTheTextOfTheirMap) {
    // Keys come out sorted, so "currentNumberOfNotification" precedes "maxNumberOfNotification"
    // even though it was given second; each entry is indented two spaces and separated by " : ".
    EXPECT_EQ(campaignfilters::prettyJson({{"maxNumberOfNotification", JsonValue::integer(3)},
                                           {"currentNumberOfNotification", JsonValue::integer(1)}}),
              std::optional<std::string>("{\n  \"currentNumberOfNotification\" : 1,\n"
                                         "  \"maxNumberOfNotification\" : 3\n}"));

    EXPECT_EQ(campaignfilters::prettyJson({{"k", JsonValue::text("plain \"q\" \\ \n\r\t\x01 end")}}),
              std::optional<std::string>("{\n  \"k\" : \"plain \\\"q\\\" \\\\ \\n\\r\\t\\u0001 end\"\n}"));

    // NaN is used only by the last case, where the map side is just the expected nullopt rather
    // than a second prettyJson call.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::optional<std::string> fromEntries;
        std::optional<std::string> fromMap;
    };
    // Each case builds the same entries both ways, so any difference between the two prettyJson
    // overloads fails the equality. Examples are sorting, which value of a repeated key is kept,
    // and how a real such as 60.0 or INT64_MIN is printed.
    const Case cases[] = {
        {"none", campaignfilters::prettyJson(std::initializer_list<std::pair<std::string_view, JsonValue>>{}),
         campaignfilters::prettyJson(ValueMap{})},
        {"keys out of order, numbers of each kind",
         campaignfilters::prettyJson({{"next", JsonValue::real(1767225600.25)},
                                      {"interval", JsonValue::real(60.0)},
                                      {"count", JsonValue::integer(INT64_MIN)}}),
         campaignfilters::prettyJson(ValueMap{{"next", JsonValue::real(1767225600.25)},
                                              {"interval", JsonValue::real(60.0)},
                                              {"count", JsonValue::integer(INT64_MIN)}})},
        {"equal keys: the first",
         campaignfilters::prettyJson(
             {{"b", JsonValue::integer(1)}, {"a", JsonValue::integer(2)}, {"b", JsonValue::integer(3)}}),
         campaignfilters::prettyJson(
             ValueMap{{"b", JsonValue::integer(1)}, {"a", JsonValue::integer(2)}, {"b", JsonValue::integer(3)}})},
        {"texts to escape and nested values",
         campaignfilters::prettyJson({{"q\"\\\n", JsonValue::text("tab\there\x01")},
                                      {"inner", JsonValue::map(ValueMap{{"x", JsonValue::boolean(true)}})},
                                      {"list", JsonValue::list({JsonValue::integer(1), JsonValue::text("two")})}}),
         campaignfilters::prettyJson(
             ValueMap{{"q\"\\\n", JsonValue::text("tab\there\x01")},
                      {"inner", JsonValue::map(ValueMap{{"x", JsonValue::boolean(true)}})},
                      {"list", JsonValue::list({JsonValue::integer(1), JsonValue::text("two")})}})},
        {"a number JSON cannot write",
         campaignfilters::prettyJson({{"a", JsonValue::integer(1)}, {"b", JsonValue::real(nan)}}), std::nullopt},
    };
    for (const auto& c : cases) {
        // Labels any failure inside the loop with the case's description.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.fromEntries, c.fromMap);
    }
}

// The fixture gives each test a simulated world, the capping store and the of() and row() helpers.
class CampaignFilterReadTest : public actionstest::CampaignFilterTest {};

// A cap that cannot be read cannot be honoured: a read that fails (not one
// that finds no row) refuses the notification, with an error line that names
// the campaign and the filter; once the file reads again, the cap decides.
TEST_F(CampaignFilterReadTest, AnUnreadableRowRefusesTheNotification) {
    using Operation = platform::sim::SQLiteFaultVfs::Operation;
    // The fault VFS is installed before any filter loads, so that failFromNow later affects this
    // store's reads.
    auto& vfs = world.files().useSQLiteFaultVfs();
    struct Case {
        std::shared_ptr<orvane::NotificationFilter<orvane::CampaignDatabaseHolder>> filter;
        const char* name;
        const char* source;
        orvane::ValueMap settings; // each lets several notifications through
    };
    // name is the filter name the error message must contain, and source is the text that the log
    // line's file must contain.
    const Case cases[] = {
        {std::make_shared<orvane::NotificationFilterCampaignSpamMax>(),
         "campaignSpamMax",
         "NotificationFilterCampaignSpamMax",
         {{"maxNumberNotifications", JsonValue::number(std::int64_t{5})}}},
        {std::make_shared<orvane::NotificationFilterCampaignCooldownTimer>(),
         "coolDownTimer",
         "NotificationFilterCampaignCooldownTimer",
         {{"minTimeBetweenTwoNotifications", actionstest::ms(0)}}},
        {std::make_shared<orvane::NotificationFilterCampaignInLapseTime>(),
         "inLapseTime",
         "NotificationFilterCampaignInLapseTime",
         {{"maxNumberNotifications", JsonValue::number(std::int64_t{5})}, {"inLapseTime", actionstest::ms(3600000)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first notification is accepted and recorded, so a row exists and the later refusal
        // comes from a failed read, not from a missing row.
        c.filter->load(store);
        const auto notification = of("campaign-7", c.settings);
        ASSERT_TRUE(c.filter->createNewNotification(notification));
        c.filter->onNotificationCreated(notification, true);

        // Another connection commits: this one reads the file again.
        ASSERT_GE(orvane::CampaignDatabaseHolder().addCampaign(actionstest::TestCampaign("other"), "x", "{}"), 0);
        // Every read from here on fails until heal() is called.
        vfs.failFromNow(Operation::read);
        {
            // The capture is scoped to this block so only the refused decision's log lines are
            // inspected.
            testsupport::ScopedLogCapture capture;
            EXPECT_FALSE(c.filter->createNewNotification(notification));
            const auto lines = capture->matching("cannot be read");
            // Exactly one line mentions the failed read, with no duplicate from a retry or second
            // lookup.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, orvane::LogLevel::error);
            EXPECT_NE(lines[0].file.find(c.source), std::string::npos) << lines[0].file;
            EXPECT_NE(lines[0].message().find("campaign-7"), std::string::npos) << lines[0].message();
            EXPECT_NE(lines[0].message().find(c.name), std::string::npos) << lines[0].message();
        }
        vfs.heal();
        // The clock has not moved and one notification is recorded, so each cap still allows this
        // one. SpamMax has 1 of 5, the cooldown is 0 ms, and the lapse counts 1 of 5 within an
        // hour.
        EXPECT_TRUE(c.filter->createNewNotification(notification));
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID

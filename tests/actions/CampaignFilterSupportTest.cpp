#include "OrvaneActions/notification/filters/campaign/CampaignFilterSupport.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

using orvane::JsonValue;
using orvane::ValueMap;
namespace campaignfilters = orvane::campaignfilters;

// The filters write their state from a few entries; the text must be the one
// the map of those entries gives, byte for byte, since stored rows and the
// records' log lines hold it.
TEST(CampaignFilterSupportTest, TheStateTextOfEntriesIsTheTextOfTheirMap) {
    EXPECT_EQ(campaignfilters::prettyJson({{"maxNumberOfNotification", JsonValue::integer(3)},
                                           {"currentNumberOfNotification", JsonValue::integer(1)}}),
              std::optional<std::string>("{\n  \"currentNumberOfNotification\" : 1,\n"
                                         "  \"maxNumberOfNotification\" : 3\n}"));

    EXPECT_EQ(campaignfilters::prettyJson({{"k", JsonValue::text("plain \"q\" \\ \n\r\t\x01 end")}}),
              std::optional<std::string>("{\n  \"k\" : \"plain \\\"q\\\" \\\\ \\n\\r\\t\\u0001 end\"\n}"));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::optional<std::string> fromEntries;
        std::optional<std::string> fromMap;
    };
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
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.fromEntries, c.fromMap);
    }
}

} // namespace

/*
 * Checks how a single filter's settings entry is decoded from JSON. The object must have a text
 * "name" and an object "parameters", other members are ignored, and every refusal returns null
 * with the optional error text filled in. A default-built entry reports both fields as absent,
 * while the two-argument constructor sets both of them.
 */
#include "OrvaneActions/notification/filters/NotificationFilterParameters.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::JsonValue;
using orvane::NotificationFilterParameters;

TEST(NotificationFilterParametersTest, DecodesNameAndParametersIgnoringOtherMembers) {
    const auto parameters = NotificationFilterParameters::fromJson(
        nlohmann::json::parse(R"({"name": "spamMaxFilter", "parameters": {"maxNumberNotifications": 3}, "extra": 1})"));
    ASSERT_TRUE(parameters);
    EXPECT_EQ(parameters->getFilterName(), "spamMaxFilter");
    ASSERT_TRUE(parameters->getFilterParameters());
    EXPECT_EQ(*parameters->getFilterParameters(),
              (orvane::ValueMap{{"maxNumberNotifications", JsonValue::integer(3)}}));

    // An empty parameters object still counts as present and gives an empty map, not an absent
    // one.
    const auto empty =
        NotificationFilterParameters::fromJson(nlohmann::json::parse(R"({"name": "spamMaxFilter", "parameters": {}})"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getFilterName(), "spamMaxFilter");
    ASSERT_TRUE(empty->getFilterParameters());
    EXPECT_TRUE(empty->getFilterParameters()->empty());
}

TEST(NotificationFilterParametersTest, RefusesObjectsWithoutRequiredMembers) {
    // The cases are: parameters missing, an array or null; name missing or a number; and a root
    // that is an array.
    for (const char* text : {R"({"name": "spamMaxFilter"})", R"({"name": "spamMaxFilter", "parameters": [1]})",
                             R"({"name": "spamMaxFilter", "parameters": null})", R"({"parameters": {}})",
                             R"({"name": 4, "parameters": {}})", R"(["name"])"}) {
        std::string error;
        EXPECT_EQ(NotificationFilterParameters::fromJson(nlohmann::json::parse(text), &error), nullptr) << text;
        // The error out-parameter must be set on every refusal, not only on some of them.
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(NotificationFilterParametersTest, FieldsAreAbsentUntilSet) {
    NotificationFilterParameters blank;
    EXPECT_FALSE(blank.getFilterName());
    EXPECT_FALSE(blank.getFilterParameters());
    const NotificationFilterParameters built("spamRegionFilter", {{"group", JsonValue::text("g")}});
    EXPECT_EQ(built.getFilterName(), "spamRegionFilter");
    ASSERT_TRUE(built.getFilterParameters());
    EXPECT_EQ(built.getFilterParameters()->at("group"), JsonValue::text("g"));
}

} // namespace

} // namespace ORVANE_UNITY_ID

/*
 * Checks the redirect record. The first part covers PlaceRedirectType's raw values, texts and JSON
 * encoding, along with how decoding refuses bad input. The rest covers VayloLogRedirect and
 * VayloLogDataRedirect, which write a content's origins, then the redirect type, where the tap
 * came from, the content's flags and the push id. redirectKeys encodes a record, requires its
 * subtype to be REDIRECT, and returns only the keys after the common ones.
 */
#include "PlaceContentFixtures.hpp"

#include "VayloAnalytics/model/log/PlaceRedirectType.hpp"
#include "VayloAnalytics/model/log/VayloLogDataRedirect.hpp"
#include "VayloAnalytics/model/log/VayloLogRedirect.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

namespace ORVANE_UNITY_ID {

namespace {

using namespace placelogtest;
using vaylo::PlaceRedirectType;
using vaylo::VayloLogRedirect;

Json redirectKeys(const vaylo::VayloLog& log) {
    const Json data = encoded(log)["data"];
    // Every record built in these tests must be of the REDIRECT kind, checked once here for all
    // callers.
    EXPECT_EQ(data["subtype"], "REDIRECT");
    Json keys = Json::object();
    for (const auto& key : keysAfter(data)) keys[key] = data[key];
    return keys;
}

TEST(PlaceRedirectTypeTest, RawValuesTextsAndJsonForm) {
    // Raw values run from 0 to 2 (alert, notification, direct); 3 and -1 give no type.
    EXPECT_EQ(vaylo::placeRedirectTypeFromRawValue(0), PlaceRedirectType::alert);
    EXPECT_EQ(vaylo::placeRedirectTypeFromRawValue(2), PlaceRedirectType::direct);
    EXPECT_FALSE(vaylo::placeRedirectTypeFromRawValue(3));
    EXPECT_FALSE(vaylo::placeRedirectTypeFromRawValue(-1));
    EXPECT_EQ(vaylo::redirectTypeText(PlaceRedirectType::notification), "NOTIFICATION");
    EXPECT_EQ(nlohmann::json(PlaceRedirectType::direct).dump(), "2");
    EXPECT_EQ(vaylo::decodePlaceRedirectType(nlohmann::json(1)), PlaceRedirectType::notification);
    // Each text is valid JSON that is not an integer in 0..2: out of range, a fraction, a string
    // holding a digit, a boolean, null, and a value beyond the signed 64-bit range.
    for (const char* text : {"3", "-1", "1.5", "\"1\"", "true", "null", "18446744073709551615"}) {
        std::string error;
        EXPECT_FALSE(vaylo::decodePlaceRedirectType(nlohmann::json::parse(text), &error)) << text;
        // Every refusal also fills the error text.
        EXPECT_FALSE(error.empty()) << text;
    }
    // The refusal names a nested value by its kind, whatever its depth.
    std::string error;
    // 100000 nested lists. The error names only the outer value's kind, so its text is the same at
    // any depth.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(vaylo::decodePlaceRedirectType(nlohmann::json::parse(deep), &error));
    EXPECT_EQ(error, "PlaceRedirectType: a list is not a redirect type (0, 1 or 2)");
}

class RedirectLogTest : public ::testing::Test {
protected:
    platform::sim::World world;
};

TEST_F(RedirectLogTest, ATappedModelNotificationWritesItsOriginsThenTheRedirect) {
    auto v = values();
    v.notificationIsPersistent = true;
    const VayloLogRedirect log(std::shared_ptr<orvane::PlaceNotification>(notification(details(fullParts()), v)),
                               PlaceRedirectType::notification, std::nullopt);
    // Unlike a place record, there is no tag, beacon, location or radius key. from is null because
    // no origin was given, the flags are written as booleans, and push_id is null for a content
    // that is not a push.
    EXPECT_EQ(redirectKeys(log).dump(),
              R"({"access_name":"Front door","access_id":"acc-1","poi_id":"poi-9","poi_name":"Main shop",)"
              R"("url":"https://shop.test/door","techno_hash":"beacon-hash","techno_type":"BEACON",)"
              R"("campaign_id":"camp-3","campaign_name":"Winter sale","redirect_type":"NOTIFICATION","from":null,)"
              R"("is_exit_notification":false,"is_persistent_notification":true,"push_id":null})");
}

TEST_F(RedirectLogTest, TypeAndOriginAreWrittenAsGivenAndAnUnsetTypeIsAnEmptyText) {
    // An empty origin is written as an empty text, so only nullopt gives null.
    const Json alert = redirectKeys(VayloLogRedirect(inAppAction(nullptr), PlaceRedirectType::alert, ""));
    EXPECT_EQ(alert["redirect_type"], "ALERT");
    EXPECT_EQ(alert["from"], "");
    const Json direct = redirectKeys(VayloLogRedirect(inAppAction(nullptr), PlaceRedirectType::direct, "banner"));
    EXPECT_EQ(direct["redirect_type"], "DIRECT");
    EXPECT_EQ(direct["from"], "banner");

    const vaylo::VayloLogDataRedirect bare(vaylo::LogSubType::redirect, inAppAction(details(fullParts())));
    // The payload is encoded on its own, so its keys sit at the top level rather than under data;
    // the origins are still read from the content.
    const Json data = encoded(bare);
    EXPECT_EQ(data["redirect_type"], "");
    EXPECT_TRUE(data["from"].is_null());
    EXPECT_EQ(data["access_id"], "acc-1");
}

TEST_F(RedirectLogTest, APushContentGivesPushAndItsCampaignInsteadOfTheAccess) {
    const auto campaign = std::make_shared<vaylo::VayloCampaign>("camp-P", "Push campaign");
    // The push's details carry a full access, yet none of it is written; the push's flags come out
    // false rather than null.
    const Json pushed =
        redirectKeys(VayloLogRedirect(std::shared_ptr<orvane::PlaceNotification>(push(campaign, details(fullParts()))),
                                      PlaceRedirectType::notification, std::nullopt));
    EXPECT_EQ(pushed.dump(), R"({"access_name":null,"access_id":null,"poi_id":null,"poi_name":null,"url":null,)"
                             R"("techno_hash":null,"techno_type":"PUSH","campaign_id":"camp-P",)"
                             R"("campaign_name":"Push campaign","redirect_type":"NOTIFICATION","from":null,)"
                             R"("is_exit_notification":false,"is_persistent_notification":false,"push_id":"push-77"})");
    // Without a campaign, push_id stays null like campaign_id, even though the push has an id.
    const Json noCampaign = redirectKeys(VayloLogRedirect(std::shared_ptr<orvane::PlaceNotification>(push(nullptr)),
                                                          PlaceRedirectType::notification, std::nullopt));
    EXPECT_EQ(noCampaign["techno_type"], "PUSH");
    EXPECT_TRUE(noCampaign["campaign_id"].is_null());
    EXPECT_TRUE(noCampaign["push_id"].is_null());
}

// The flags are read from any content; a host content's origins are not.
TEST_F(RedirectLogTest, AHostContentGivesItsFlagsOnly) {
    // The host content's own tag, campaign and push id are not read, while its two flags, both
    // true, are.
    const Json host = redirectKeys(VayloLogRedirect(
        std::shared_ptr<orvane::PlaceNotification>(std::make_shared<HostContent>()), PlaceRedirectType::direct, "x"));
    EXPECT_EQ(host["is_exit_notification"], true);
    EXPECT_EQ(host["is_persistent_notification"], true);
    for (const char* key : {"access_name", "access_id", "poi_id", "poi_name", "url", "techno_hash", "techno_type",
                            "campaign_id", "campaign_name", "push_id"}) {
        EXPECT_TRUE(host[key].is_null()) << key;
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID

/*
 * Drives LocalNotificationParser with the user info of tapped notifications. A table-backed
 * PlaceJsonManager turns the text under KEY_PLACE_NOTIFICATION_JSON into a content, and the
 * simulated world's application records each deep link it opens. Receivers append "name uniqId" to
 * one shared journal, so a single list shows the order in which they were told. Foreign or
 * undecodable input must only log. A decoded content has its link opened and, when it is a place
 * notification, reaches every registration.
 */
#include "FilterTestSupport.hpp"

#include "OrvaneActions/model/PlaceInformation.hpp"
#include "OrvaneActions/model/PlaceJsonManager.hpp"
#include "OrvaneActions/notification/NotificationManager.hpp"
#include "OrvaneActions/utils/notification/LocalNotificationParser.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using actionstest::TestPlaceNotification;
using orvane::LocalNotificationParser;

// A place content that is no place notification, with a deep link.
class LinkedInformation final : public actionstest::TestPlaceContent<LinkedInformation, orvane::PlaceInformation> {
public:
    explicit LinkedInformation(const std::string& deepLink) : TestPlaceContent("place", "info") {
        setDeepLink(deepLink);
    }
};

// Decodes the texts it was given contents for; anything else is no content.
class TableJsonManager final : public orvane::PlaceJsonManager {
public:
    std::string placeInformationToJson(const std::shared_ptr<orvane::PlaceInformation>& content) override {
        return content->getUniqId();
    }
    // Text with no entry in contents decodes to nullptr, which the parser reports as impossible to
    // decode.
    std::shared_ptr<orvane::PlaceInformation> jsonToPlaceInformation(const std::string& json) override {
        const auto found = contents.find(json);
        return found == contents.end() ? nullptr : found->second;
    }
    std::map<std::string, std::shared_ptr<orvane::PlaceInformation>> contents;
};

class RecordingReceiver final : public orvane::ReceiveNotificatonContentDelegate {
public:
    RecordingReceiver(std::string name, std::shared_ptr<std::vector<std::string>> journal)
        : name_(std::move(name)), journal_(std::move(journal)) {}
    void didReceivePlaceNotification(const std::shared_ptr<orvane::PlaceNotification>& placeNotification) override {
        journal_->push_back(name_ + " " + placeNotification->getUniqId());
    }

private:
    std::string name_;
    std::shared_ptr<std::vector<std::string>> journal_;
};

nlohmann::json userInfoWith(const nlohmann::json& text) {
    return nlohmann::json{{orvane::NotificationManager::KEY_PLACE_NOTIFICATION_JSON, text}};
}

class LocalNotificationParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only these schemes open, so the ftp link below is refused and never recorded.
        world.application().setOpenableSchemes({"https", "shop"});
        parser->registerReceiveNotificatonContentDelegate(first);
        parser->registerReceiveNotificatonContentDelegate(second);
        // first is registered twice, so it is told twice for each notification, before and after
        // second.
        parser->registerReceiveNotificatonContentDelegate(first);
    }

    platform::sim::World world;
    std::shared_ptr<TableJsonManager> json = std::make_shared<TableJsonManager>();
    std::shared_ptr<LocalNotificationParser> parser = std::make_shared<LocalNotificationParser>(json);
    std::shared_ptr<std::vector<std::string>> journal = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<RecordingReceiver> first = std::make_shared<RecordingReceiver>("first", journal);
    std::shared_ptr<RecordingReceiver> second = std::make_shared<RecordingReceiver>("second", journal);
};

// What is not the kit's own notification is one line and reaches nobody.
TEST_F(LocalNotificationParserTest, ForeignOrUndecodableTapsOnlyLog) {
    struct Case {
        std::optional<nlohmann::json> userInfo;
        const char* line;
        orvane::LogLevel level;
    };
    // No user info, a user info without the key, and a key holding a number instead of text all
    // log at debug level as a possible push notification. Only text that fails to decode logs an
    // error.
    const Case cases[] = {
        {std::nullopt, "No user info -> it's not a place notification maybe a push notification",
         orvane::LogLevel::debug},
        {nlohmann::json{{"aps", "pushed"}},
         "No json place content -> it's not a place notification maybe a push notification", orvane::LogLevel::debug},
        {userInfoWith(42), "No json place content -> it's not a place notification maybe a push notification",
         orvane::LogLevel::debug},
        {userInfoWith("unknown text"), "impossible to decode place notification", orvane::LogLevel::error},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case, so each case counts only its own lines.
        testsupport::ScopedLogCapture log;
        parser->didReceivePlaceNotification(c.userInfo);
        const auto lines = log->matching(c.line);
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_EQ(lines[0].level, c.level);
        EXPECT_EQ(lines[0].file, "actions/OrvaneActions/utils/notification/LocalNotificationParser");
        EXPECT_EQ(lines[0].function, "didReceivePlaceNotification(_:)");
    }
    // Neither the receivers nor the application were reached in any case.
    EXPECT_TRUE(journal->empty());
    EXPECT_TRUE(world.application().openedURLs().empty());
}

// The link is opened before the type test; receivers are told in order, a
// receiver registered twice twice; a link that is no URL the application
// opens is skipped, and the content still reported.
TEST_F(LocalNotificationParserTest, LinksOpenAndPlaceNotificationsReachTheReceivers) {
    auto linked = std::make_shared<TestPlaceNotification>("p", "linked");
    // Quotes, a semicolon and $(...) in the link must reach the application unchanged.
    linked->setDeepLink("shop://item/7?a=\"b\";$(x)");
    auto noUrl = std::make_shared<TestPlaceNotification>("p", "no-url");
    noUrl->setDeepLink("not a url");
    auto unopenable = std::make_shared<TestPlaceNotification>("p", "unopenable");
    unopenable->setDeepLink("ftp://files/x");
    // "info" is a PlaceInformation but no PlaceNotification: its link opens, yet no receiver hears
    // of it.
    json->contents = {{"linked", linked},
                      {"no-url", noUrl},
                      {"unopenable", unopenable},
                      {"info", std::make_shared<LinkedInformation>("https://example.test/info")}};

    testsupport::ScopedLogCapture log;
    for (const char* text : {"linked", "no-url", "unopenable", "info"})
        parser->didReceivePlaceNotification(userInfoWith(text));

    // "not a url" and the ftp link are skipped, leaving only these two, in the order received.
    EXPECT_EQ(world.application().openedURLs(),
              (std::vector<std::string>{"shop://item/7?a=\"b\";$(x)", "https://example.test/info"}));
    EXPECT_EQ(*journal, (std::vector<std::string>{"first linked", "second linked", "first linked", "first no-url",
                                                  "second no-url", "first no-url", "first unopenable",
                                                  "second unopenable", "first unopenable"}));
    // One log line for each of the three place notifications, and none for the information.
    EXPECT_EQ(log->matching("receive place notification").size(), 3u);
}

} // namespace

} // namespace ORVANE_UNITY_ID

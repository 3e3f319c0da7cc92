#pragma once

#include "FilterTestSupport.hpp"
#include "OrvaneActions/model/PlaceJsonManager.hpp"
#include "OrvaneActions/model/PlaceNotification.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

namespace actionstest {

// A place JSON manager as a host would write one, for the test notifications:
// a content is the JSON object
//   {"uniqId": "...", "placeId": "...", "hasContent": true, "exit": false,
//    "persistent": false, "dwellTime": 0, "deliveredDate": 12.5, "campaignId": "..."}
// in that key order, "deliveredDate" and "campaignId" present only when set.
// Reading is strict: anything else (not JSON, a missing or mistyped member)
// is no content. A content read back is a TestPlaceNotification; its campaign,
// when it has one, a TestCampaign of that id and nothing more.
class TestPlaceJsonManager final : public orvane::PlaceJsonManager {
public:
    std::string placeInformationToJson(const std::shared_ptr<orvane::PlaceInformation>& placeInformation) override {
        nlohmann::ordered_json json;
        json["uniqId"] = placeInformation->getUniqId();
        json["placeId"] = placeInformation->getPlaceId();
        json["hasContent"] = placeInformation->hasContent();
        json["exit"] = placeInformation->getNotificationIsOnExit();
        json["persistent"] = placeInformation->getNotificationIsPersistent();
        json["dwellTime"] = placeInformation->getDwellTime();
        if (const auto date = placeInformation->getDeliveredDate()) json["deliveredDate"] = *date;
        const auto notification = std::dynamic_pointer_cast<orvane::PlaceNotification>(placeInformation);
        if (const auto campaign = notification ? notification->getCampaign() : nullptr) {
            json["campaignId"] = campaign->getId();
        }
        return json.dump();
    }

    std::shared_ptr<orvane::PlaceInformation> jsonToPlaceInformation(const std::string& text) override {
        const auto json = nlohmann::json::parse(text, nullptr, false);
        if (!json.is_object()) return nullptr;
        const auto member = [&](const char* key) -> const nlohmann::json* {
            const auto found = json.find(key);
            return found == json.end() ? nullptr : &*found;
        };
        const auto* uniqId = member("uniqId");
        const auto* placeId = member("placeId");
        const auto* hasContent = member("hasContent");
        const auto* exit = member("exit");
        const auto* persistent = member("persistent");
        const auto* dwellTime = member("dwellTime");
        const auto* deliveredDate = member("deliveredDate");
        const auto* campaignId = member("campaignId");
        if (!uniqId || !uniqId->is_string() || !placeId || !placeId->is_string() || !hasContent ||
            !hasContent->is_boolean() || !exit || !exit->is_boolean() || !persistent || !persistent->is_boolean() ||
            !dwellTime || !dwellTime->is_number_integer() || (deliveredDate && !deliveredDate->is_number()) ||
            (campaignId && !campaignId->is_string())) {
            return nullptr;
        }
        std::shared_ptr<orvane::Campaign> campaign;
        if (campaignId) campaign = std::make_shared<TestCampaign>(campaignId->get<std::string>());
        auto content =
            std::make_shared<TestPlaceNotification>(placeId->get<std::string>(), uniqId->get<std::string>(), campaign);
        content->setHasContent(hasContent->get<bool>())
            .setNotificationIsOnExit(exit->get<bool>())
            .setNotificationIsPersistent(persistent->get<bool>())
            .setDwellTime(dwellTime->get<int>());
        if (deliveredDate) content->setDeliveredDate(deliveredDate->get<double>());
        return content;
    }
};

} // namespace actionstest

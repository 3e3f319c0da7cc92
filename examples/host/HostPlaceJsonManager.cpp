/*
 * Turns a place information into a JSON object with an id key and an optional date key, and reads
 * such a text back into a HostPlaceContent built from the catalogue's content for that id. Writing
 * keeps key order and does not throw on invalid UTF-8; reading never throws on bad text and
 * answers null for any shape it does not accept.
 */
#include "host/HostPlaceJsonManager.hpp"

#include "host/HostPlaceContent.hpp"

#include <nlohmann/json.hpp>

namespace host {

HostPlaceJsonManager::HostPlaceJsonManager(std::shared_ptr<const Catalogue> catalogue, double epochSeconds)
    : catalogue_(std::move(catalogue)), epochSeconds_(epochSeconds) {}

std::string HostPlaceJsonManager::placeInformationToJson(
    const std::shared_ptr<orvane::PlaceInformation>& placeInformation) {
    // A null information is written as the JSON literal null, which jsonToPlaceInformation reads
    // back as null because it is not an object.
    if (!placeInformation) return "null";
    nlohmann::ordered_json json;
    json[kUniqIdKey] = placeInformation->getUniqId();
    if (const auto date = placeInformation->getDeliveredDate()) json[kDeliveredDateKey] = *date;
    // An indent of -1 gives one compact line; the replace handler writes invalid UTF-8 in the id
    // as U+FFFD instead of throwing.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::shared_ptr<orvane::PlaceInformation> HostPlaceJsonManager::jsonToPlaceInformation(const std::string& text) {
    // With exceptions off, bad text parses to a discarded value, which then fails is_object.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return nullptr;
    const auto id = json.find(kUniqIdKey);
    if (id == json.end() || !id->is_string()) return nullptr;
    const auto date = json.find(kDeliveredDateKey);
    // A date, when present, must be a number; without one, setDeliveredDate is not called.
    if (date != json.end() && !date->is_number()) return nullptr;
    const auto [entry, content] = catalogue_->findContent(id->get<std::string>());
    if (content == nullptr) return nullptr;
    auto placeContent = std::make_shared<HostPlaceContent>(*content, entry->placeId, epochSeconds_);
    if (date != json.end()) placeContent->setDeliveredDate(date->get<double>());
    return placeContent;
}

} // namespace host

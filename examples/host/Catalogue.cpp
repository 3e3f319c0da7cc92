#include "host/Catalogue.hpp"

#include "OrvaneCommon/NumberUtils.hpp"
#include "OrvaneCommon/PlaceBeacon.hpp"
#include "OrvaneCommon/PlaceLocation.hpp"

namespace host {

bool Catalogue::add(CatalogueEntry entry) {
    if (byId_.count(entry.placeId) != 0) return false;
    byId_.emplace(entry.placeId, entries_.size());
    entries_.push_back(std::move(entry));
    return true;
}

const CatalogueEntry* Catalogue::find(const std::string& placeId) const {
    auto it = byId_.find(placeId);
    return it == byId_.end() ? nullptr : &entries_[it->second];
}

std::string Catalogue::label(const orvane::Place& place) const {
    const std::string id = place.getId();
    const CatalogueEntry* entry = find(id);
    const bool named = entry != nullptr && !entry->name.empty();
    if (auto beacon = dynamic_cast<const orvane::PlaceBeacon*>(&place)) {
        std::string text = named ? entry->name : "beacon " + beacon->proximityUUID().uuidString();
        return text + " (" + std::to_string(beacon->major()) + "." + std::to_string(beacon->minor()) + ", " +
               std::to_string(beacon->rssi()) + " dBm)";
    }
    std::string text = named ? entry->name + " (" + id : id;
    if (auto location = dynamic_cast<const orvane::PlaceLocation*>(&place)) {
        if (auto distance = location->getDistance()) {
            text += (named ? ", " : " (") + orvane::NumberUtils::doubleText(*distance) + " m)";
            return text;
        }
    }
    return named ? text + ")" : text;
}

nlohmann::ordered_json Catalogue::describe(const orvane::Place& place) const {
    nlohmann::ordered_json json;
    json["id"] = place.getId();
    if (const CatalogueEntry* entry = find(place.getId()); entry != nullptr && !entry->name.empty()) {
        json["name"] = entry->name;
    }
    if (auto beacon = dynamic_cast<const orvane::PlaceBeacon*>(&place)) {
        json["rssi"] = beacon->rssi();
    } else if (auto location = dynamic_cast<const orvane::PlaceLocation*>(&place)) {
        if (auto distance = location->getDistance()) json["distance"] = *distance;
    }
    return json;
}

} // namespace host

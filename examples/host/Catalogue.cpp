/*
 * Keeps entries in insertion order in a vector and indexes them two ways: place id to vector
 * index, and content id to an (entry index, content index) pair. Lookups return pointers into that
 * vector. label and describe combine a place's catalogue name with its beacon or location details,
 * for the text and JSON forms of the account.
 */
#include "host/Catalogue.hpp"

#include "OrvaneCommon/NumberUtils.hpp"
#include "OrvaneCommon/PlaceBeacon.hpp"
#include "OrvaneCommon/PlaceLocation.hpp"

#include <charconv>

namespace host {
namespace {

// Appends `value` in decimal, as std::to_string writes it.
void appendInteger(std::string& text, int value) {
    // A 32-bit int needs at most 11 characters, sign included, so to_chars always fits here and
    // its error code is not read.
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, written.ptr);
}

} // namespace

bool Catalogue::add(CatalogueEntry entry) {
    if (byId_.count(entry.placeId) != 0) return false;
    // Indices are stored rather than pointers because push_back may reallocate the vector. The new
    // entry's index is entries_.size() taken before the push.
    byId_.emplace(entry.placeId, entries_.size());
    for (std::size_t i = 0; i < entry.contents.size(); ++i) {
        // emplace leaves an existing mapping untouched, so a content id already indexed keeps
        // resolving to the earlier entry.
        contentsById_.emplace(entry.contents[i].id, std::make_pair(entries_.size(), i));
    }
    entries_.push_back(std::move(entry));
    return true;
}

std::pair<const CatalogueEntry*, const CatalogueContent*> Catalogue::findContent(const std::string& contentId) const {
    auto it = contentsById_.find(contentId);
    if (it == contentsById_.end()) return {nullptr, nullptr};
    const CatalogueEntry& entry = entries_[it->second.first];
    return {&entry, &entry.contents[it->second.second]};
}

const CatalogueEntry* Catalogue::find(const std::string& placeId) const {
    auto it = byId_.find(placeId);
    return it == byId_.end() ? nullptr : &entries_[it->second];
}

std::string Catalogue::label(const orvane::Place& place) const {
    std::string text;
    appendLabel(text, place);
    return text;
}

void Catalogue::appendLabel(std::string& text, const orvane::Place& place) const {
    const std::string id = place.getId();
    const CatalogueEntry* entry = find(id);
    const bool named = entry != nullptr && !entry->name.empty();
    // A beacon's label ends with its numbers. For example, an entry named "Entrance" with major 1,
    // minor 1 and rssi -58 gives "Entrance (1.1, -58 dBm)". Without a name, "beacon " and the
    // proximity UUID take its place.
    if (auto beacon = dynamic_cast<const orvane::PlaceBeacon*>(&place)) {
        if (named) {
            text += entry->name;
        } else {
            text += "beacon ";
            text += beacon->proximityUUID().uuidString();
        }
        text += " (";
        appendInteger(text, beacon->major());
        text += '.';
        appendInteger(text, beacon->minor());
        text += ", ";
        appendInteger(text, beacon->rssi());
        text += " dBm)";
        return;
    }
    // Other places show their id, wrapped as "name (id" when named. A location with a distance
    // adds it, so an unnamed one reads "id (D m)" and a named one "name (id, D m)", with D being
    // doubleText of the distance. That branch closes the parenthesis itself before returning.
    if (named) {
        text += entry->name;
        text += " (";
    }
    text += id;
    if (auto location = dynamic_cast<const orvane::PlaceLocation*>(&place)) {
        if (auto distance = location->getDistance()) {
            text += named ? ", " : " (";
            text += orvane::NumberUtils::doubleText(*distance);
            text += " m)";
            return;
        }
    }
    if (named) text += ')';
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

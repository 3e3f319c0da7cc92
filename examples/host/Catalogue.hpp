#pragma once

#include "OrvaneCommon/Place.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

// One content of the catalogue, as the back end would send it.
struct CatalogueContent {
    std::string id;
    std::string title;
    std::optional<std::string> message;
    std::optional<std::string> url;
};

// A place the back end knows, with its contents (possibly none).
struct CatalogueEntry {
    // The kit's id of the place: a beacon's "UUID.major.minor" (canonical
    // upper-case UUID), or the id the host's detector gives.
    std::string placeId;
    // A name for the account; may be empty.
    std::string name;
    std::vector<CatalogueContent> contents;
};

// The back end's knowledge: places by id, in the order given. Read-only once
// built; may then be read from any thread.
class Catalogue {
public:
    // Adds an entry. Answers false, adding nothing, when its place id is
    // already there.
    bool add(CatalogueEntry entry);

    // The entry of `placeId`, or null.
    const CatalogueEntry* find(const std::string& placeId) const;
    std::size_t size() const { return entries_.size(); }

    // A short text for the account: the place's name when known, with the
    // beacon's major.minor and signal strength, or the location's distance.
    std::string label(const orvane::Place& place) const;
    // Appends the label to `text`.
    void appendLabel(std::string& text, const orvane::Place& place) const;
    // The same as JSON: "id", then "name" when known, then "rssi" or "distance".
    nlohmann::ordered_json describe(const orvane::Place& place) const;

private:
    std::vector<CatalogueEntry> entries_;
    std::map<std::string, std::size_t> byId_;
};

} // namespace host

#pragma once

#include "OrvaneActions/extensions/JsonValue.hpp"
#include "OrvaneCommon/Place.hpp"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

// A period in which a campaign may notify, in scenario seconds; no end: open.
struct CatalogueInterval {
    double start = 0;
    std::optional<double> end;
};

// The campaign a content belongs to. Dates in scenario seconds (no end: the
// campaign never ends); filters by the kit's keys ("maxNumberNotifications",
// "minTimeBetweenTwoNotifications", ...).
struct CatalogueCampaign {
    std::string id;
    double start = 0;
    std::optional<double> end;
    std::vector<CatalogueInterval> intervals;
    orvane::ValueMap filters;
};

// One content of the catalogue, as the back end would send it.
struct CatalogueContent {
    std::string id;
    std::string title;
    std::optional<std::string> message;
    // The deep link opened when its notification is tapped.
    std::optional<std::string> url;
    // The address of the notification's image.
    std::optional<std::string> image;
    // Time in proximity before the notification, in milliseconds.
    int dwellTime = 0;
    // Notified when the place is left, not entered.
    bool exit = false;
    bool persistent = false;
    std::optional<std::string> group;
    // None: a content of no campaign (the kit's recurrence filter refuses it).
    std::optional<CatalogueCampaign> campaign;

    // Also shown as an in-app action while the app is in the foreground.
    bool inApp = false;
    // The key of the kit's conditions strategy ("=", ">=", "<=", "none";
    // empty: "none"), and a custom key tried first when given.
    std::string conditions;
    std::optional<std::string> customConditions;
    // The proximity class the action wants: 0 unknown, 1 immediate, 2 near, 3 far.
    int actionProximity = 0;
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
    // The entry holding the content `contentId` and that content, or nulls.
    std::pair<const CatalogueEntry*, const CatalogueContent*> findContent(const std::string& contentId) const;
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
    // content id -> (entry index, content index)
    std::map<std::string, std::pair<std::size_t, std::size_t>> contentsById_;
};

} // namespace host

/*
 * Derives enter and exit events from each list of places by comparing it with the stored history
 * of ids. computeEvents keeps the enabled place locations, compares their ids with
 * loadPlaceHistory(), which is read once and cached, and builds entries and exits. It then stores
 * the ids through storeHistory() and hands the events to the listeners through
 * notifyDispatchers(). historyStored_ records whether the suite matches the cache, so a failed
 * commit is retried by the next write.
 */
#include "OrvaneDetection/LiveEventGenerator.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/PlaceLocation.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "OrvaneDetection/LogText.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace orvane {
namespace {

constexpr const char* kLogSource = "placedetection/OrvaneDetection/LiveEventGenerator";

} // namespace

LiveEventGenerator::LiveEventGenerator() : dataHolder_(std::make_shared<DataHolderUserDefaults>(SUITE_NAME)) {}

void LiveEventGenerator::computeEvents(const std::vector<PlacePtr>& places) {
    std::vector<std::string> ids;
    ids.reserve(places.size());
    // A null place gets an empty id, so `ids` stays index-aligned with `places`, as the second
    // overload needs.
    for (const auto& place : places) ids.push_back(place ? place->getId() : std::string());
    computeEvents(places, ids);
}

void LiveEventGenerator::computeEvents(const std::vector<PlacePtr>& places, const std::vector<std::string>& ids) {
    // The enabled place locations, by their index in `places`.
    std::vector<std::pair<std::size_t, const PlaceLocation*>> current;
    current.reserve(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        // Places that are not place locations, and null places, are skipped.
        const auto* location = dynamic_cast<const PlaceLocation*>(places[i].get());
        if (location && location->liveEventEnable()) current.emplace_back(i, location);
    }

    const std::vector<std::string>& oldIds = loadPlaceHistory();
    // Order counts: a history [a, b] against current [b, a] is a change, even though it gives no
    // entry and no exit.
    const bool unchanged =
        current.size() == oldIds.size() &&
        std::equal(current.begin(), current.end(), oldIds.begin(),
                   [&](const auto& entry, const std::string& old) { return ids[entry.first] == old; });

    std::vector<std::pair<std::size_t, const PlaceLocation*>> entries;
    std::vector<std::string> exits;
    if (!unchanged) {
        // These views point into `oldIds` and `ids`, and are used before storeHistory() replaces
        // the history.
        const std::unordered_set<std::string_view> oldIdSet(oldIds.begin(), oldIds.end());
        std::unordered_set<std::string_view> currentIds;
        for (const auto& entry : current) {
            const std::string& id = ids[entry.first];
            // A new id that appears twice gives two entries.
            if (!oldIdSet.contains(id)) entries.push_back(entry);
            currentIds.insert(id);
        }
        for (const auto& id : oldIds) {
            if (!currentIds.contains(id)) exits.push_back(id);
        }
    }

    GlobalLogger::shared().debug(
        [&] {
            std::vector<PlacePtr> entered;
            for (const auto& entry : entries) entered.push_back(places[entry.first]);
            return LogItems{"LiveEventGenerator computeEvents oldPlacesLocationIds =" + std::to_string(oldIds.size()) +
                            ", entries=" + LogText::places(entered) + ", exits=" + LogText::ids(exits)};
        },
        kLogSource, "computeEvents(forPlaces:)", __LINE__);

    std::vector<LiveEventPtr> events;
    events.reserve(entries.size() + exits.size());
    for (const auto& entry : entries) {
        // The event's hash comes from the place's getId(), not from `ids`.
        events.push_back(std::make_shared<LiveEvent>(*entry.second, LiveEventType::geofenceEnter));
    }
    // `exits` is not read after this loop, so its ids are moved into the events.
    for (auto& id : exits) {
        events.push_back(
            std::make_shared<LiveEvent>(TimeProviderAbsolute().getTime(), std::move(id), LiveEventType::geofenceExit));
    }

    // A write also happens when nothing changed but the last commit failed.
    if (!unchanged || !historyStored_) {
        std::vector<std::string> currentIds;
        currentIds.reserve(current.size());
        for (const auto& entry : current) currentIds.push_back(ids[entry.first]);
        storeHistory(std::move(currentIds));
    }
    // The list is replaced even when it is empty, so listeners get an empty list after a
    // computation that finds no change.
    eventList_ = std::move(events);
    notifyDispatchers();
}

void LiveEventGenerator::registerListener(std::shared_ptr<LiveEventListener> listener) {
    if (listener) liveEventListenerList_.push_back(std::move(listener));
}

void LiveEventGenerator::notifyDispatchers() {
    GlobalLogger::shared().debug([] { return LogItems{"LiveEventGenerator notifyDispatchers"}; }, kLogSource,
                                 "notifyDispatchers()", __LINE__);
    if (!eventList_) return;
    // A listener may register another one from its callback: walk a copy.
    const auto listeners = liveEventListenerList_;
    // Listeners share the same event objects; only the list of pointers is copied.
    const auto events = *eventList_;
    for (const auto& listener : listeners) listener->onLiveEvents(events);
}

void LiveEventGenerator::clear() {
    dataHolder_->clear();
    // The cached history becomes an empty list, so loadPlaceHistory() does not read the emptied
    // suite again.
    history_.emplace();
    historyStored_ = dataHolder_->apply();
}

void LiveEventGenerator::savePlaceHistory(const std::vector<PlacePtr>& places) {
    std::vector<std::string> ids;
    ids.reserve(places.size());
    for (const auto& place : places) {
        // Null places are dropped here, whereas computeEvents keeps them as empty ids.
        if (place) ids.push_back(place->getId());
    }
    storeHistory(std::move(ids));
}

void LiveEventGenerator::storeHistory(std::vector<std::string> ids) {
    // When the last commit succeeded and the ids are equal, nothing is encoded or written.
    if (historyStored_ && loadPlaceHistory() == ids) return;
    dataHolder_->saveCodableObject(KEY_LIVE_EVENT_HISTORY, ids);
    // The cache takes the new ids even when the commit fails; historyStored_ then forces a later
    // write.
    history_ = std::move(ids);
    historyStored_ = dataHolder_->apply();
}

const std::vector<std::string>& LiveEventGenerator::loadPlaceHistory() const {
    if (!history_) {
        // A missing or unreadable value counts as an empty history.
        history_ = dataHolder_->loadCodableObject<std::vector<std::string>>(KEY_LIVE_EVENT_HISTORY)
                       .value_or(std::vector<std::string>{});
    }
    return *history_;
}

} // namespace orvane

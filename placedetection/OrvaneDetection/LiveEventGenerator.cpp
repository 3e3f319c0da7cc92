#include "OrvaneDetection/LiveEventGenerator.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/PlaceLocation.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "OrvaneDetection/LogText.hpp"

#include <algorithm>
#include <unordered_set>

namespace orvane {
namespace {

constexpr const char* kLogSource = "placedetection/OrvaneDetection/LiveEventGenerator";

} // namespace

LiveEventGenerator::LiveEventGenerator() : dataHolder_(std::make_shared<DataHolderUserDefaults>(SUITE_NAME)) {}

void LiveEventGenerator::computeEvents(const std::vector<PlacePtr>& places) {
    std::vector<std::shared_ptr<PlaceLocation>> current;
    for (const auto& place : places) {
        auto location = std::dynamic_pointer_cast<PlaceLocation>(place);
        if (location && location->liveEventEnable()) current.push_back(std::move(location));
    }

    const auto oldIds = loadPlaceHistory();
    const std::unordered_set<std::string> oldIdSet(oldIds.begin(), oldIds.end());

    std::vector<PlacePtr> currentPlaces;
    std::unordered_set<std::string> currentIds;
    std::vector<std::shared_ptr<PlaceLocation>> entries;
    for (const auto& location : current) {
        auto id = location->getId();
        if (!oldIdSet.contains(id)) entries.push_back(location);
        currentIds.insert(std::move(id));
        currentPlaces.push_back(location);
    }
    std::vector<std::string> exits;
    for (const auto& id : oldIds) {
        if (!currentIds.contains(id)) exits.push_back(id);
    }

    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"LiveEventGenerator computeEvents oldPlacesLocationIds =" + std::to_string(oldIds.size()) +
                            ", entries=" + LogText::places({entries.begin(), entries.end()}) +
                            ", exits=" + LogText::ids(exits)};
        },
        kLogSource, "computeEvents(forPlaces:)", __LINE__);

    std::vector<LiveEventPtr> events;
    events.reserve(entries.size() + exits.size());
    for (const auto& entry : entries) {
        events.push_back(std::make_shared<LiveEvent>(*entry, LiveEventType::geofenceEnter));
    }
    for (const auto& id : exits) {
        events.push_back(
            std::make_shared<LiveEvent>(TimeProviderAbsolute().getTime(), id, LiveEventType::geofenceExit));
    }

    savePlaceHistory(currentPlaces);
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
    const auto events = *eventList_;
    for (const auto& listener : listeners) listener->onLiveEvents(events);
}

void LiveEventGenerator::clear() {
    dataHolder_->clear();
    dataHolder_->apply();
}

void LiveEventGenerator::savePlaceHistory(const std::vector<PlacePtr>& places) {
    std::vector<std::string> ids;
    ids.reserve(places.size());
    for (const auto& place : places) {
        if (place) ids.push_back(place->getId());
    }
    dataHolder_->saveCodableObject(KEY_LIVE_EVENT_HISTORY, ids);
    dataHolder_->apply();
}

std::vector<std::string> LiveEventGenerator::loadPlaceHistory() const {
    return dataHolder_->loadCodableObject<std::vector<std::string>>(KEY_LIVE_EVENT_HISTORY)
        .value_or(std::vector<std::string>{});
}

} // namespace orvane

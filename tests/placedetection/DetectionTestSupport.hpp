/*
 * Hand-driven fakes for the detection tests: places and beacons built from ids, a provider and a
 * resolver that only record what they are asked, a recorder for delegate and live-event calls, and
 * a detection manager that keeps its registered delegates. FakeProvider holds each fetch until the
 * test calls answer or fail with its index, and reaches the receiver only through a weak pointer,
 * so an answer sent after the receiver is gone is dropped. Recorder and FakeDetectionManager can
 * share one journal of "<name>.<event>" strings, which lets a test check the order of calls across
 * several objects. FakeDetectionManager reports places back through its delegates, passing a weak
 * wrapper of itself.
 */
#pragma once

// Fakes shared by the OrvaneDetection tests.

#include "OrvaneCommon/AnyDetectionManager.hpp"
#include "OrvaneCommon/AnyPlaceInProximityInBackgroundDelegate.hpp"
#include "OrvaneCommon/AnyPlaceInProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/DetectionManager.hpp"
#include "OrvaneCommon/InProximityInBackgroundDelegate.hpp"
#include "OrvaneCommon/InProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/PlaceBeacon.hpp"
#include "OrvaneCommon/PlaceContent.hpp"
#include "OrvaneCommon/PlaceInProximityDelegate.hpp"
#include "OrvaneCommon/PlaceLocation.hpp"
#include "OrvaneDetection/LiveEventListener.hpp"
#include "OrvaneProvider/ContentResolver.hpp"
#include "OrvaneProvider/Provider.hpp"
#include "support/Ids.hpp"
#include "support/TestBeacons.hpp"
#include "support/TestContent.hpp"
#include "support/TestPlace.hpp"

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace detectiontest {

using orvane::PlaceContentPtr;
using orvane::PlacePtr;

using testsupport::content;
using testsupport::ids;
using testsupport::uniqIds;

// A PlaceLocation with a fixed id and distance, whose live-event flag a test can flip while the
// place is still held elsewhere.
class LocationPlace : public orvane::PlaceLocation {
public:
    LocationPlace(std::string id, std::optional<double> distance, bool liveEvents = true)
        : id_(std::move(id)), distance_(distance), liveEvents_(liveEvents) {}
    std::string getId() const override { return id_; }
    bool liveEventEnable() const override { return liveEvents_; }
    std::optional<double> getDistance() const override { return distance_; }
    // Not an override: only tests call it, to change the flag after the place has been handed out.
    void setLiveEventEnable(bool enable) { liveEvents_ = enable; }

private:
    std::string id_;
    std::optional<double> distance_;
    bool liveEvents_;
};

// A place of neither beacon nor location kind.
inline PlacePtr other(const std::string& id) {
    return testsupport::place(id);
}

// By default the place has no distance and takes part in live events.
inline std::shared_ptr<LocationPlace> location(const std::string& id, std::optional<double> distance = std::nullopt,
                                               bool liveEvents = true) {
    return std::make_shared<LocationPlace>(id, distance, liveEvents);
}

// A beacon whose id is "<UUID>.1.<minor>".
inline std::shared_ptr<orvane::PlaceBeacon> beacon(std::uint16_t minor, int rssi) {
    // The UUID and major are fixed, so two beacons built here differ only in minor and rssi.
    return testsupport::placeBeacon("AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB", 1, minor, rssi);
}

// A provider that answers only when the test tells it to.
class FakeProvider : public orvane::Provider {
public:
    struct Fetch {
        std::string fetchId;
        std::vector<PlacePtr> places;
        // Weak, as a real provider's pending request should be: the resolver
        // owns its provider.
        std::weak_ptr<orvane::Receiver> receiver;
    };

    void fetchContent(const std::string& fetchId, const std::vector<PlacePtr>& places,
                      const std::shared_ptr<orvane::GlobalContext>&,
                      const std::shared_ptr<orvane::Receiver>& receiver) override {
        // The shared receiver is stored only as a weak_ptr in Fetch, so a pending fetch does not
        // keep it alive.
        fetches.push_back({fetchId, places, receiver});
    }

    // Answers fetch `index` with the contents of `contentByPlace`: each place
    // id in the fetch whose uniq id is given gets one content; the others are
    // unresolved.
    void answer(std::size_t index, const std::vector<std::pair<std::string, std::string>>& contentByPlace) {
        // at() throws std::out_of_range for an index no fetch has reached yet.
        auto& fetch = fetches.at(index);
        std::vector<PlaceContentPtr> contents;
        std::vector<PlacePtr> unresolved;
        for (const auto& place : fetch.places) {
            bool found = false;
            // No break: a place id listed twice gets two contents, e.g. {{"A","u1"},{"A","u2"}}
            // gives A two contents and no unresolved entry.
            for (const auto& [placeId, uniqId] : contentByPlace) {
                if (placeId == place->getId()) {
                    contents.push_back(content(placeId, uniqId));
                    found = true;
                }
            }
            // Places named by no pair go back as unresolved, in the fetch's order.
            if (!found) unresolved.push_back(place);
        }
        // If the receiver has been destroyed, the answer is dropped silently.
        if (auto receiver = fetch.receiver.lock()) receiver->receiveUpdate(fetch.fetchId, contents, unresolved);
    }

    void fail(std::size_t index, orvane::ProviderStatus status) {
        auto& fetch = fetches.at(index);
        if (auto receiver = fetch.receiver.lock()) {
            // Every place of the fetch is reported as failed, with `status` and fixed values for
            // the remaining arguments.
            receiver->receiveError(fetch.fetchId, fetch.places, orvane::ErrorProviderInfo(status, 500, "failed"),
                                   "error", 0.5);
        }
    }

    // One entry per fetchContent call, in call order; its position is the index that answer and
    // fail take.
    std::vector<Fetch> fetches;
};

// A resolver that only records what it is asked.
class RecordingResolver : public orvane::ContentResolver {
public:
    // Always reports success with no contents and no unresolved places, whatever it is given.
    std::shared_ptr<orvane::ResolverInfo> resolve(const std::vector<PlacePtr>& places) override {
        calls.push_back(places);
        return std::make_shared<orvane::ResolverInfo>(
            places, std::vector<PlaceContentPtr>{}, std::vector<PlacePtr>{},
            std::make_shared<orvane::FetchData>("", std::vector<PlacePtr>{}, nullptr), orvane::ProviderStatus::success,
            0.0);
    }
    std::vector<std::vector<PlacePtr>> calls;
};

// Builds a ResolverInfo with the chosen status and contents and empty place lists, for tests that
// feed resolver results directly.
inline std::shared_ptr<orvane::ResolverInfo> info(orvane::ProviderStatus status,
                                                  std::vector<PlaceContentPtr> contents = {}) {
    return std::make_shared<orvane::ResolverInfo>(
        std::vector<PlacePtr>{}, std::move(contents), std::vector<PlacePtr>{},
        std::make_shared<orvane::FetchData>("1.0-0", std::vector<PlacePtr>{}, nullptr), status, 0.0);
}

// Records, in one shared journal, what reaches it, under its name.
class Recorder : public orvane::PlaceInProximityDelegate,
                 public orvane::InProximityInForegroundDelegate,
                 public orvane::InProximityInBackgroundDelegate,
                 public orvane::LiveEventListener {
public:
    // Passing the same journal to several recorders and managers puts all their calls in one
    // ordered list; without one, each keeps a private journal.
    explicit Recorder(std::string name, std::shared_ptr<std::vector<std::string>> journal = nullptr)
        : name_(std::move(name)),
          journal_(journal ? std::move(journal) : std::make_shared<std::vector<std::string>>()) {}

    void placesInProximity(const std::vector<PlacePtr>& places) override {
        placeLists.push_back(ids(places));
        journal_->push_back(name_ + ".places");
    }
    void proximityContentsInForeground(const std::vector<PlaceContentPtr>& contents) override {
        foreground.push_back(uniqIds(contents));
        journal_->push_back(name_ + ".fg");
    }
    void proximityContentsInBackground(const std::vector<PlaceContentPtr>& contents) override {
        background.push_back(uniqIds(contents));
        journal_->push_back(name_ + ".bg");
    }
    void onLiveEvents(const std::vector<orvane::LiveEventPtr>& events) override {
        std::vector<std::string> texts;
        // Each event becomes "<raw type> <hash>", e.g. "ENTER A" for entering a location place
        // with id A.
        for (const auto& event : events) texts.push_back(orvane::rawValue(event->getType()) + " " + event->getHash());
        liveEvents.push_back(texts);
        // Only the most recent batch is kept as objects, for checks beyond type and hash.
        lastEvents = events;
        journal_->push_back(name_ + ".live");
    }

    std::vector<std::vector<std::string>> placeLists;
    std::vector<std::vector<std::string>> foreground;
    std::vector<std::vector<std::string>> background;
    std::vector<std::vector<std::string>> liveEvents;
    std::vector<orvane::LiveEventPtr> lastEvents;

private:
    std::string name_;
    std::shared_ptr<std::vector<std::string>> journal_;
};

// A detection manager that keeps the mergers registered with it, so that the
// test can report through them, and journals its app-state relays.
class FakeDetectionManager : public orvane::DetectionManager {
public:
    explicit FakeDetectionManager(std::string name, std::shared_ptr<std::vector<std::string>> journal = nullptr)
        : name_(std::move(name)),
          journal_(journal ? std::move(journal) : std::make_shared<std::vector<std::string>>()) {}

    void registerPlaceInProximityInForeground(
        const orvane::AnyPlaceInProximityInForegroundDelegate& delegate) override {
        // Delegates are copied and kept in registration order; none is ever removed, and a
        // duplicate registration is kept twice.
        foregroundDelegates.push_back(delegate);
    }
    void registerPlaceInProximityInBackground(
        const orvane::AnyPlaceInProximityInBackgroundDelegate& delegate) override {
        backgroundDelegates.push_back(delegate);
    }
    void onAppInForeground() override {
        // The journal entry is written before onRelay runs, so the callback already sees its own
        // relay in the journal.
        journal_->push_back(name_ + ".fg");
        if (onRelay) onRelay();
    }
    void onAppInBackground() override {
        journal_->push_back(name_ + ".bg");
        if (onRelay) onRelay();
    }
    // The manager is not kept; only the call is journalled. reset and updateParameters below do
    // nothing.
    void setProximityHealthCheckManager(std::shared_ptr<orvane::ProximityHealthCheckManager>) override {
        journal_->push_back(name_ + ".health");
    }
    void reset() override {}
    void updateParameters(const std::any&) override {}

    // Reports through every registered delegate, carrying a weak wrapper of
    // itself as the beacon notifiers do.
    void reportInForeground(const std::shared_ptr<FakeDetectionManager>& self, const std::vector<PlacePtr>& places) {
        const orvane::AnyDetectionManager wrapper(self, orvane::AnyDetectionManager::Hold::weak);
        for (auto delegate : foregroundDelegates) delegate.placesInProximityInForeground(wrapper, places);
    }
    void reportInBackground(const std::shared_ptr<FakeDetectionManager>& self, const std::vector<PlacePtr>& places) {
        const orvane::AnyDetectionManager wrapper(self, orvane::AnyDetectionManager::Hold::weak);
        for (auto delegate : backgroundDelegates) delegate.placesInProximityInBackground(wrapper, places);
    }

    std::vector<orvane::AnyPlaceInProximityInForegroundDelegate> foregroundDelegates;
    std::vector<orvane::AnyPlaceInProximityInBackgroundDelegate> backgroundDelegates;
    // Runs after each app-state relay is journalled.
    std::function<void()> onRelay;

private:
    std::string name_;
    std::shared_ptr<std::vector<std::string>> journal_;
};

} // namespace detectiontest

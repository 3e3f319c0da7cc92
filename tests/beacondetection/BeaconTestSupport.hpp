/*
 * Shared helpers for the beacon detection tests. Region id builders rebuild the identifiers the
 * sim location service is asked about. describe() and ids() turn places into strings that tests
 * compare against literal vectors. RecordingPlaceDelegate implements all three proximity protocols
 * and records each call in a list per protocol. Each record holds the places, the detection
 * manager if the protocol passes one, and whether the call ran on the main queue.
 * NullDetectionManager supplies an identity with no behaviour, ManualSynchro holds completions
 * until the test fires them, and countMessages counts exact log messages.
 */
#pragma once

#include "OrvaneCommon/AnyDetectionManager.hpp"
#include "OrvaneCommon/DetectionManager.hpp"
#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/ParameterBackgroundSynchro.hpp"
#include "OrvaneCommon/PlaceBeacon.hpp"
#include "OrvaneCommon/PlaceContent.hpp"
#include "OrvaneCommon/PlaceInProximityDelegate.hpp"
#include "OrvaneCommon/PlaceInProximityInBackgroundDelegate.hpp"
#include "OrvaneCommon/PlaceInProximityInForegroundDelegate.hpp"
#include "support/CapturingLogSink.hpp"
#include "support/ManualTime.hpp"
#include "support/TestBeacons.hpp"
#include "support/TestContent.hpp"
#include "support/TestPlace.hpp"

#include <algorithm>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace beacontest {

inline const std::string kUuidA = "AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB";
inline const std::string kUuidB = "11112222-3333-4444-8555-666677778888";
inline const std::string kUuidC = "99990000-AAAA-4BBB-8CCC-DDDDEEEEFFFF";
inline const std::string kUuidPrefix = "com.tandrel.orvane.beacon.region.uuid.";
inline const std::string kBeaconPrefix = "com.tandrel.orvane.beacon.region.beacon";

// Plain concatenation: for kUuidA this yields kUuidPrefix followed by the UUID text, matching the
// region ranged for that UUID.
inline std::string uuidRegionId(const std::string& uuid) {
    return kUuidPrefix + uuid;
}
// kBeaconPrefix has no trailing dot, so the separator is added here; for (kUuidA, 1, 3) the result
// is kBeaconPrefix + "." + kUuidA + ".1.3".
inline std::string beaconRegionId(const std::string& uuid, int major, int minor) {
    return kBeaconPrefix + "." + uuid + "." + std::to_string(major) + "." + std::to_string(minor);
}

using testsupport::beacon;
using testsupport::content;
using testsupport::ManualTime;
using testsupport::placeBeacon;
using testsupport::TestPlace;

// "major.minor:rssi" of each place that is a beacon, else its id.
inline std::vector<std::string> describe(const std::vector<orvane::PlacePtr>& places) {
    std::vector<std::string> out;
    for (const auto& place : places) {
        // The dynamic cast tells beacons from other places, so a TestPlace appears by its id. A
        // beacon with major 1, minor 2 and rssi -80 becomes "1.2:-80".
        if (auto b = std::dynamic_pointer_cast<orvane::PlaceBeacon>(place)) {
            out.push_back(std::to_string(b->major()) + "." + std::to_string(b->minor()) + ":" +
                          std::to_string(b->rssi()));
        } else {
            out.push_back(place->getId());
        }
    }
    return out;
}

// Keeps input order, so tests can assert the order in which beacons were chosen, not only the set.
inline std::vector<std::string> ids(const std::vector<std::shared_ptr<orvane::PlaceBeacon>>& beacons) {
    std::vector<std::string> out;
    for (const auto& b : beacons) out.push_back(b->getId());
    return out;
}

// One delivery seen by a recording delegate.
struct Delivery {
    std::vector<std::string> places;
    // Left empty for the plain protocol, which passes no detection manager.
    std::optional<orvane::AnyDetectionManager> detectionManager;
    // Sampled at the moment of delivery, so it records the queue the notifier used to call back.
    bool onMainQueue = false;
};

// Records every report, whichever protocol brings it.
class RecordingPlaceDelegate : public orvane::PlaceInProximityDelegate,
                               public orvane::PlaceInProximityInForegroundDelegate,
                               public orvane::PlaceInProximityInBackgroundDelegate {
public:
    std::vector<Delivery> plain, foreground, background;
    // Runs after the delivery is recorded, so a hook can already see the new entry.
    std::function<void()> onCall;

    void placesInProximity(const std::vector<orvane::PlacePtr>& places) override {
        plain.push_back({describe(places), std::nullopt, orvane::DispatchQueueUtils::main()->isCurrent()});
        if (onCall) onCall();
    }
    void placesInProximityInForeground(const orvane::AnyDetectionManager& detectionManager,
                                       const std::vector<orvane::PlacePtr>& places) override {
        foreground.push_back({describe(places), detectionManager, orvane::DispatchQueueUtils::main()->isCurrent()});
        if (onCall) onCall();
    }
    void placesInProximityInBackground(const orvane::AnyDetectionManager& detectionManager,
                                       const std::vector<orvane::PlacePtr>& places) override {
        background.push_back({describe(places), detectionManager, orvane::DispatchQueueUtils::main()->isCurrent()});
        if (onCall) onCall();
    }
};

// A detection manager that does nothing, to carry an identity.
class NullDetectionManager : public orvane::DetectionManager {
public:
    // Each override is empty; tests use instances only as identities, wrapped in
    // AnyDetectionManager and compared with ==.
    void registerPlaceInProximityInForeground(const orvane::AnyPlaceInProximityInForegroundDelegate&) override {}
    void registerPlaceInProximityInBackground(const orvane::AnyPlaceInProximityInBackgroundDelegate&) override {}
    void onAppInForeground() override {}
    void onAppInBackground() override {}
    void setProximityHealthCheckManager(std::shared_ptr<orvane::ProximityHealthCheckManager>) override {}
    void reset() override {}
    void updateParameters(const std::any&) override {}
};

// A host synchronisation whose completion the test calls.
class ManualSynchro : public orvane::ParameterBackgroundSynchro {
public:
    // launches counts requests; completions hold each request's callback until completeAll runs
    // it.
    int launches = 0;
    std::vector<std::function<void()>> completions;
    void launchBackgroundSynchro(std::function<void()> completion) override {
        ++launches;
        completions.push_back(std::move(completion));
    }
    void completeAll() {
        // Moving the list out first means a completion that launches another synchro queues into a
        // fresh list. That new entry waits for a later completeAll instead of being run in this
        // pass or disturbing the loop; clear() makes the moved-from vector known empty.
        auto pending = std::move(completions);
        completions.clear();
        for (auto& completion : pending) completion();
    }
};

inline std::size_t countMessages(const testsupport::CapturingLogSink& sink, const std::string& message) {
    std::size_t count = 0;
    // Exact equality, not substring; use the sink's matching() for prefixes.
    for (const auto& entry : sink.entries()) count += entry.message() == message ? 1 : 0;
    return count;
}

} // namespace beacontest

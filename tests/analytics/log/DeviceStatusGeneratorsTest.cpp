/*
 * Exercises the generators that turn device and permission states into status records: Wi-Fi,
 * Bluetooth, notifications, location services, location permission and motion. Each generator gets
 * a recording analytics manager and a journaling key-value store, and the simulated world supplies
 * the device state. Tests drive the generators through foreground and background hooks, dispatcher
 * callbacks or direct calls. They check which records are sent and when, whether a send is
 * followed by a push, which keys are written and synchronised, and how the last state is recovered
 * after a restart. Generators on a platform without their service must log once and do nothing.
 */
#include "OrvaneCommon/BluetoothDispatcher.hpp"
#include "OrvaneCommon/LocationDispatcher.hpp"
#include "VayloAnalytics/log/LogGeneratorBleStatus.hpp"
#include "VayloAnalytics/log/LogGeneratorLocationPermission.hpp"
#include "VayloAnalytics/log/LogGeneratorLocationProviderEnabled.hpp"
#include "VayloAnalytics/log/LogGeneratorMotionStatus.hpp"
#include "VayloAnalytics/log/LogGeneratorNotificationStatus.hpp"
#include "VayloAnalytics/log/LogGeneratorWifiStatus.hpp"
#include "../RecordingAnalyticsManager.hpp"
#include "platform/MemoryKeyValueStores.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using platform::AccuracyAuthorization;
using platform::AuthorizationStatus;
using platform::BluetoothCentral;
using Json = nlohmann::ordered_json;
using Strings = std::vector<std::string>;

// A store that keeps its values in memory and writes down every write and
// synchronisation ("set <key>", "sync"), so that a test sees which keys a
// generator touches and that each write is synchronised.
class JournalingStore final : public platform::KeyValueStore {
public:
    // Reads, removals and key listings pass through without a journal entry, so the journal shows
    // only writes and synchronisations.
    std::optional<platform::KeyValue> get(const std::string& key) const override { return inner.get(key); }
    bool set(const std::string& key, platform::KeyValue value) override {
        // The write is journaled before it is applied, so even a failed write shows in the
        // journal.
        journal.push_back("set " + key);
        return inner.set(key, std::move(value));
    }
    void remove(const std::string& key) override { inner.remove(key); }
    void removeAll() override { inner.removeAll(); }
    std::vector<std::string> keys() const override { return inner.keys(); }
    bool synchronize() override {
        journal.push_back("sync");
        return inner.synchronize();
    }

    // These members are public so tests can read the stored values and the journal directly.
    platform::MemoryKeyValueStore inner;
    Strings journal;
};

// The payload of `log` as JSON.
Json payload(const std::shared_ptr<vaylo::VayloLog>& log) {
    // encode answers an empty optional on success, and the record's payload sits under 'data'.
    Json json;
    EXPECT_FALSE(log->encode(json).has_value());
    return json["data"];
}

class DeviceStatusGeneratorsTest : public ::testing::Test {
protected:
    // The payloads sent since the last call, and the manager's calls.
    std::vector<Json> takeSent() {
        std::vector<Json> sent;
        for (const auto& log : manager->logs) sent.push_back(payload(log));
        // Clearing the manager's list means the next call sees only records sent later.
        manager->logs.clear();
        return sent;
    }
    // The one payload sent since the last call (null, and a failure, when
    // not exactly one was).
    Json takeOne() {
        auto sent = takeSent();
        if (sent.size() != 1) {
            ADD_FAILURE() << sent.size() << " records sent, one expected";
            return Json();
        }
        return sent[0];
    }
    Strings takeCalls() {
        // A moved-from vector is valid but unspecified, so it is cleared after the move.
        Strings calls = std::move(manager->calls);
        manager->calls.clear();
        return calls;
    }
    Strings takeJournal() {
        Strings journal = std::move(store->journal);
        store->journal.clear();
        return journal;
    }

    platform::sim::World world;
    std::shared_ptr<vaylo::test::RecordingAnalyticsManager> manager =
        std::make_shared<vaylo::test::RecordingAnalyticsManager>();
    std::shared_ptr<JournalingStore> store = std::make_shared<JournalingStore>();
};

TEST_F(DeviceStatusGeneratorsTest, WifiSendsEachChangeFromAnAbsentFalseAndContinuesAfterARestart) {
    using vaylo::LogGeneratorWifiStatus;
    world.device().setWifiEnabled(false);
    auto generator = std::make_unique<LogGeneratorWifiStatus>(manager, store);
    generator->onAppInForeground(); // nothing stored reads as off: no record
    EXPECT_TRUE(takeSent().empty());

    // Each on/off change is seen at whichever hook comes next. A hook with no change in between
    // sends nothing.
    world.device().setWifiEnabled(true);
    generator->onAppInBackground();
    generator->onAppInForeground();
    world.device().setWifiEnabled(false);
    generator->onAppInBackground();
    generator->onAppInForeground();
    auto sent = takeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["subtype"], "WIFI_STATUS");
    EXPECT_EQ(sent[0]["wifiStatus"], Json(true)); // a JSON boolean
    EXPECT_EQ(sent[1]["wifiStatus"], Json(false));
    // Each record writes the key once and then synchronises.
    EXPECT_EQ(takeJournal(), (Strings{"set " + std::string(LogGeneratorWifiStatus::WIFI_STATUS), "sync",
                                      "set " + std::string(LogGeneratorWifiStatus::WIFI_STATUS), "sync"}));
    EXPECT_EQ(takeCalls(), (Strings{"send", "send"})); // no upload asked

    world.device().setWifiEnabled(true);
    generator->onAppInForeground();
    takeSent();
    // Rebuilding on the same store reads back the recorded true, so the unchanged state sends
    // nothing.
    generator = std::make_unique<LogGeneratorWifiStatus>(manager, store); // a restart: on was recorded
    EXPECT_TRUE(generator->lastWifiStatus());
    generator->onAppInForeground();
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(DeviceStatusGeneratorsTest, BluetoothSendsEachChangedTextFromTheRadioThroughTheDispatcher) {
    using vaylo::LogGeneratorBleStatus;
    world.bluetooth().setState(BluetoothCentral::stateUnknown);
    // The dispatcher forwards radio state changes to its delegates, and the generator is added as
    // one.
    const auto dispatcher = orvane::BluetoothDispatcher::create();
    auto generator = std::make_shared<LogGeneratorBleStatus>(manager, store);
    dispatcher->addDelegate(generator);
    world.runUntilIdle(); // the radio's first state: not yet determined, the stored-less ""
    world.bluetooth().setState(BluetoothCentral::stateResetting);
    EXPECT_TRUE(takeSent().empty());

    for (int raw : {5, 1, 5, 7, 4, 2, 3}) world.bluetooth().setState(raw); // 7 is dropped by the dispatcher
    Strings texts;
    for (auto& sent : takeSent()) {
        EXPECT_EQ(sent["subtype"], "BLE_STATUS");
        texts.push_back(sent["bluetoothState"].get<std::string>());
    }
    // Seven raw states give six texts. A text is sent again when a different one came between, as
    // with enabled, then "", then enabled.
    EXPECT_EQ(texts, (Strings{"enabled", "", "enabled", "disabled", "not_supported", "unauthorized"}));
    // Each record makes two journal entries, a write and a sync.
    EXPECT_EQ(takeJournal().size(), 2 * texts.size()); // each write synchronised
    EXPECT_EQ(store->inner.get(LogGeneratorBleStatus::STATUS), platform::KeyValue(std::string("unauthorized")));

    dispatcher->removeDelegate(generator);
    // A new generator on the same store starts from the stored 'unauthorized'. The same state
    // again sends nothing, and a change sends one record.
    auto restarted = std::make_shared<LogGeneratorBleStatus>(manager, store);
    restarted->centralManagerDidUpdateState(orvane::BluetoothState::unauthorized);
    EXPECT_TRUE(takeSent().empty());
    restarted->centralManagerDidUpdateState(orvane::BluetoothState::poweredOn);
    EXPECT_EQ(takeSent().size(), 1u);
}

TEST_F(DeviceStatusGeneratorsTest, NotificationsSendTheFirstTextThenOnlyChangesEachFollowedByAnUpload) {
    using platform::NotificationAuthorizationStatus;
    using vaylo::LogGeneratorNotificationStatus;
    world.notifications().setAuthorizationStatus(NotificationAuthorizationStatus::notDetermined);
    auto generator = std::make_shared<LogGeneratorNotificationStatus>(manager, store);
    generator->onAppInForeground();
    // The status is asked for asynchronously, so nothing reaches the manager until the world runs.
    EXPECT_TRUE(takeCalls().empty()); // the answer comes later
    world.runUntilIdle();
    auto first = takeSent();
    ASSERT_EQ(first.size(), 1u); // the default text, sent all the same: never recorded before
    EXPECT_EQ(first[0]["subtype"], "NOTIFICATION_STATUS");
    EXPECT_EQ(first[0]["notificationStatus"], "notDetermined");
    // Notification records are followed by a push, unlike the Wi-Fi ones.
    EXPECT_EQ(takeCalls(), (Strings{"send", "push"}));
    // SAVED_ONCE is written before the status, and one sync covers both.
    EXPECT_EQ(takeJournal(), (Strings{"set " + std::string(LogGeneratorNotificationStatus::SAVED_ONCE),
                                      "set " + std::string(LogGeneratorNotificationStatus::STATUS), "sync"}));

    generator->onAppInBackground();
    world.runUntilIdle();
    // With the status unchanged, the background check sends nothing.
    EXPECT_TRUE(takeCalls().empty());

    // Two checks pending together: each answer compares when it runs, so the
    // second sees what the first recorded.
    world.notifications().setAuthorizationStatus(NotificationAuthorizationStatus::authorized);
    generator->onAppInForeground();
    generator->onAppInBackground();
    world.runUntilIdle();
    // Two checks produce one record, because the second answer finds 'authorized' already
    // recorded.
    EXPECT_EQ(takeCalls(), (Strings{"send", "push"}));
    EXPECT_EQ(takeOne()["notificationStatus"], "authorized");

    // The new generator reads the recorded status back, so the unchanged 'authorized' sends
    // nothing.
    generator = std::make_shared<LogGeneratorNotificationStatus>(manager, store); // a restart
    generator->onAppInForeground();
    world.runUntilIdle();
    EXPECT_TRUE(takeCalls().empty());
    world.notifications().setAuthorizationStatus(NotificationAuthorizationStatus::denied);
    generator->onAppInForeground();
    world.runUntilIdle();
    EXPECT_EQ(takeCalls(), (Strings{"send", "push"}));
}

TEST_F(DeviceStatusGeneratorsTest, AFailedNotificationAskWritesItsDebugLineAndChangesNothing) {
    using vaylo::LogGeneratorNotificationStatus;
    // A copy of the world's services without a notification centre is installed for this part, and
    // the originals go back before the checks.
    auto noCentre = std::make_shared<platform::Services>(*world.services());
    noCentre->notifications = nullptr;
    platform::install(noCentre);
    testsupport::ScopedLogCapture logs;
    auto generator = std::make_shared<LogGeneratorNotificationStatus>(manager, store);
    generator->onAppInForeground();
    world.runUntilIdle();
    platform::install(world.services());

    EXPECT_TRUE(takeCalls().empty());
    EXPECT_TRUE(takeJournal().empty());
    // savedOnce stays false, so a later successful ask still sends its first record.
    EXPECT_FALSE(generator->savedOnce());
    const auto lines = logs->matching(LogGeneratorNotificationStatus::TAG);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, orvane::LogLevel::debug);
    EXPECT_EQ(lines[0].items, (Strings{"LogGeneratorNotificationStatus", "no notification centre on this platform"}));
    EXPECT_EQ(lines[0].file, "analytics/VayloAnalytics/log/LogGeneratorNotificationStatus");
    EXPECT_EQ(lines[0].function, "generateLog()");
    // The line number is part of the checked output, so moving that log statement in the generator
    // fails this test.
    EXPECT_EQ(lines[0].line, 60);
}

TEST_F(DeviceStatusGeneratorsTest, LocationServicesSendTheFirstSwitchThenOnlyChangesInTheirOwnKeys) {
    using vaylo::LogGeneratorLocationProviderEnabled;
    auto generator = std::make_unique<LogGeneratorLocationProviderEnabled>(manager, store);
    // The first check sends even though nothing was stored, and the unchanged background check
    // does not.
    generator->onAppInForeground();
    generator->onAppInBackground();
    world.location().setLocationServicesEnabled(false);
    generator->onAppInForeground();
    auto sent = takeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["subtype"], "LOCATION_STATUS");
    EXPECT_EQ(sent[0]["isServiceEnabled"], Json(true));
    // This generator fills only the service switch: locationStatus is null and accuracyStatus is
    // absent.
    EXPECT_TRUE(sent[0]["locationStatus"].is_null());
    EXPECT_FALSE(sent[0].contains("accuracyStatus"));
    EXPECT_EQ(sent[1]["isServiceEnabled"], Json(false));
    EXPECT_EQ(takeCalls(), (Strings{"send", "send"}));
    // Each record writes SAVED_ONCE and STATUS and then syncs, so two records give these three
    // entries twice.
    const Strings oneRecord{"set " + std::string(LogGeneratorLocationProviderEnabled::SAVED_ONCE),
                            "set " + std::string(LogGeneratorLocationProviderEnabled::STATUS), "sync"};
    Strings twoRecords = oneRecord;
    twoRecords.insert(twoRecords.end(), oneRecord.begin(), oneRecord.end());
    EXPECT_EQ(takeJournal(), twoRecords);

    // The restart reads back the stored off state, so only the later switch back on is sent.
    generator = std::make_unique<LogGeneratorLocationProviderEnabled>(manager, store); // a restart
    generator->onAppInForeground();
    EXPECT_TRUE(takeSent().empty());
    world.location().setLocationServicesEnabled(true);
    generator->onAppInBackground();
    EXPECT_EQ(takeSent().size(), 1u);
}

class LocationPermissionTest : public DeviceStatusGeneratorsTest {
protected:
    // Each call creates a new dispatcher and registers a new generator with it. Callbacks then
    // arrive through the dispatcher as the world's location state changes.
    std::shared_ptr<vaylo::LogGeneratorLocationPermission> start() {
        auto generator = std::make_shared<vaylo::LogGeneratorLocationPermission>(manager, store);
        dispatcher = orvane::LocationDispatcher::create();
        dispatcher->addDelegate(generator);
        return generator;
    }
    std::shared_ptr<orvane::LocationDispatcher> dispatcher;
};

TEST_F(LocationPermissionTest, TheFirstCallbackSendsThenOnlyChangesOfStatusOrAccuracyEachWithAnUpload) {
    using vaylo::LogGeneratorLocationPermission;
    auto generator = start();
    world.location().setAuthorizationStatus(AuthorizationStatus::notDetermined); // remembered -1: sent
    // The repeat sends nothing. The change to authorizedWhenInUse sends a record, and so does the
    // accuracy change on its own.
    world.location().setAuthorizationStatus(AuthorizationStatus::notDetermined);
    world.location().setAuthorizationStatus(AuthorizationStatus::authorizedWhenInUse);
    world.location().setAccuracyAuthorization(AccuracyAuthorization::reducedAccuracy);
    auto sent = takeSent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]["subtype"], "LOCATION_STATUS");
    EXPECT_EQ(sent[0]["locationStatus"], "notDetermined");
    EXPECT_EQ(sent[0]["accuracyStatus"], "fullAccuracy");
    EXPECT_EQ(sent[0]["isServiceEnabled"], Json(false));
    EXPECT_EQ(sent[1]["locationStatus"], "authorizedWhenInUse");
    EXPECT_EQ(sent[2]["accuracyStatus"], "reducedAccuracy");
    // Every permission record is followed by a push.
    EXPECT_EQ(takeCalls(), (Strings{"send", "push", "send", "push", "send", "push"}));
    // The status and accuracy are stored as integers, and the restart below reads the status back
    // as 4.
    EXPECT_EQ(store->inner.get(LogGeneratorLocationPermission::STATUS), platform::KeyValue(std::int64_t{4}));
    EXPECT_EQ(store->inner.get(LogGeneratorLocationPermission::ACCURACYSTATUS), platform::KeyValue(std::int64_t{1}));
    const Strings journal = takeJournal();
    // Three records of four journal entries each: STATUS, ACCURACYSTATUS and STATUS_SAVED, then a
    // sync.
    ASSERT_EQ(journal.size(), 12u);
    EXPECT_EQ(Strings(journal.begin(), journal.begin() + 4),
              (Strings{"set " + std::string(LogGeneratorLocationPermission::STATUS),
                       "set " + std::string(LogGeneratorLocationPermission::ACCURACYSTATUS),
                       "set " + std::string(LogGeneratorLocationPermission::STATUS_SAVED), "sync"}));

    // A restart: the status is read back, the accuracy starts at full again,
    // so an unchanged reduced accuracy is sent once more.
    dispatcher->removeDelegate(generator);
    generator = start();
    EXPECT_EQ(generator->lastStatus(), 4);
    // The accuracy is not read back from the store; it starts at 0.
    EXPECT_EQ(generator->lastAccuracyStatus(), 0);
    world.location().setAuthorizationStatus(AuthorizationStatus::authorizedWhenInUse);
    // The first call sends because the reduced accuracy differs from the starting 0, and the
    // repeat sends nothing.
    world.location().setAuthorizationStatus(AuthorizationStatus::authorizedWhenInUse);
    EXPECT_EQ(takeSent().size(), 1u);
}

TEST_F(LocationPermissionTest, BeforeSystem14TheRecordHasNoAccuracyAndTheAccuracyIsZero) {
    // The version is set before start, so the generator's first callback already sees the older
    // system.
    world.device().setSystemVersion({13, 7, 0});
    world.location().setAccuracyAuthorization(AccuracyAuthorization::reducedAccuracy);
    auto generator = start();
    world.location().setAuthorizationStatus(AuthorizationStatus::denied);
    world.location().setAuthorizationStatus(AuthorizationStatus::denied);
    auto sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["locationStatus"], "denied");
    EXPECT_FALSE(sent[0].contains("accuracyStatus"));
    // Below 14 the accuracy is not read, so the remembered value stays 0 despite the reduced
    // setting.
    EXPECT_EQ(generator->lastAccuracyStatus(), 0);

    world.device().setSystemVersion({14, 0, 0}); // the gate opens: the accuracy now counts
    // The status is unchanged. The record is sent because the reduced accuracy now differs from
    // the remembered 0.
    world.location().setAuthorizationStatus(AuthorizationStatus::denied);
    auto after = takeSent();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]["accuracyStatus"], "reducedAccuracy");
}

TEST_F(DeviceStatusGeneratorsTest, MotionFromSystem11ReadsItsKeyAtEachCheck) {
    using vaylo::LogGeneratorMotionStatus;
    auto generator = std::make_unique<LogGeneratorMotionStatus>(manager, store);
    // The version is set after construction, and the later switch to 11 takes effect, so the gate
    // is checked at each call.
    world.device().setSystemVersion({10, 3, 0});
    generator->onAppInForeground();
    // A direct generateLog() call is held by the gate too.
    generator->generateLog();
    EXPECT_TRUE(takeSent().empty()); // the gate holds
    EXPECT_TRUE(takeJournal().empty());

    world.device().setSystemVersion({11, 0, 0});
    world.motion().setAuthorizationStatus(platform::MotionAuthorizationStatus::authorized);
    generator->onAppInForeground();
    generator->onAppInBackground();
    auto sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["subtype"], "MOTION_STATUS");
    EXPECT_EQ(sent[0]["motionStatus"], "authorized");
    // The record makes one key write and one sync, and the background check with the same status
    // sends nothing.
    EXPECT_EQ(takeJournal(), (Strings{"set " + std::string(LogGeneratorMotionStatus::MOTION_STATUS), "sync"}));

    // The store, not the field, is the last state: a text written there by
    // another hand is taken at the next check.
    store->inner.set(LogGeneratorMotionStatus::MOTION_STATUS, std::string("denied"));
    // generateLog compares the given text with the stored one. 'denied' equals what was just
    // written there, so nothing is sent.
    generator->generateLog("denied");
    EXPECT_TRUE(takeSent().empty());

    generator = std::make_unique<LogGeneratorMotionStatus>(manager, store); // a restart
    // After a restart the field starts empty. The comparison below uses the store, which still
    // holds 'denied', so 'denied' sends nothing.
    EXPECT_EQ(generator->lastStatus(), "");
    world.motion().setAuthorizationStatus(platform::MotionAuthorizationStatus::denied);
    generator->onAppInForeground();
    EXPECT_TRUE(takeSent().empty());
    world.motion().setAuthorizationStatus(platform::MotionAuthorizationStatus::restricted);
    generator->onAppInForeground();
    // A change from the stored 'denied' sends one record.
    EXPECT_EQ(takeOne()["motionStatus"], "restricted");

    // 0, 7 and -1 all map to notDetermined, so values below and above the known statuses fall back
    // to it.
    EXPECT_EQ(LogGeneratorMotionStatus::statusText(0), "notDetermined");
    EXPECT_EQ(LogGeneratorMotionStatus::statusText(7), "notDetermined");
    EXPECT_EQ(LogGeneratorMotionStatus::statusText(-1), "notDetermined");
}

TEST_F(DeviceStatusGeneratorsTest, WithoutLocationOrMotionServicesTheirGeneratorsLogOnceAndDoNothing) {
    // This copy of the services has no location or motion service, standing for a platform without
    // them.
    auto linuxLike = std::make_shared<platform::Services>(*world.services());
    linuxLike->location = nullptr;
    linuxLike->motion = nullptr;
    platform::install(linuxLike);
    testsupport::ScopedLogCapture logs;
    auto services = std::make_unique<vaylo::LogGeneratorLocationProviderEnabled>(manager, store);
    auto permission = std::make_shared<vaylo::LogGeneratorLocationPermission>(manager, store);
    auto motion = std::make_unique<vaylo::LogGeneratorMotionStatus>(manager, store);
    const auto dispatcher = orvane::LocationDispatcher::create();
    dispatcher->addDelegate(permission);
    // Every hook and callback runs three times, and each generator must warn only once over all
    // three rounds.
    for (int i = 0; i < 3; ++i) {
        services->onAppInForeground();
        motion->onAppInBackground();
        permission->locationManagerDidChangeAuthorization(*dispatcher->locationManager(),
                                                          AuthorizationStatus::authorizedAlways);
    }
    // The world's own services go back before the checks, so later code sees them again.
    platform::install(world.services());

    EXPECT_TRUE(takeCalls().empty());
    EXPECT_TRUE(takeJournal().empty());
    for (const char* generator :
         {"LogGeneratorLocationProviderEnabled", "LogGeneratorLocationPermission", "LogGeneratorMotionStatus"}) {
        SCOPED_TRACE(generator);
        // Warnings are matched by the generator's name followed by ' - no ', and each generator
        // must have exactly one.
        const auto lines = logs->matching(std::string(generator) + " - no ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, orvane::LogLevel::warning);
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID

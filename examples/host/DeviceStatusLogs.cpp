/*
 * Builds the kit's six device-status record generators over one key-value store and one analytics
 * manager, which writes each record to the account before passing it on. The constructor wraps
 * `account` and `analytics` in AccountAnalyticsManager and gives that manager to every generator.
 * It then makes the Bluetooth generator a delegate of a newly created Bluetooth dispatcher, and
 * the location-permission generator a delegate of the given location dispatcher. The two lifecycle
 * relays pass foreground and background on to the other four generators. The two dispatcher-fed
 * ones hear only their dispatchers.
 */
#include "host/DeviceStatusLogs.hpp"

#include <set>
#include <string>
#include <utility>

namespace host {
namespace {

// Writes each record handed over, without the members that every record
// carries, and each upload asked; then hands them on to the next manager, if
// any.
class AccountAnalyticsManager final : public vaylo::AnalyticsManager {
public:
    AccountAnalyticsManager(std::shared_ptr<Account> account, std::shared_ptr<vaylo::AnalyticsManager> next)
        : account_(std::move(account)), next_(std::move(next)) {}

    // A null record is dropped here, so it is neither written nor handed to the next manager. A
    // record that fails to encode in write() is still handed on.
    void sendLog(std::shared_ptr<vaylo::VayloLog> log) override {
        if (!log) return;
        write(*log);
        if (next_) next_->sendLog(std::move(log));
    }

    void pushLogsNow() override {
        account_->record("devstatus", "upload asked");
        if (next_) next_->pushLogsNow();
    }

private:
    // Encodes the record to JSON and keeps only the payload members that are not in kCommonKeys.
    // For example, a payload {"subtype":"s","ua":"u","level":3} gives the line "record s
    // {"level":3}". A payload without "subtype" shows as "?". When encoding fails, only the error
    // line is written and the method returns early.
    void write(const vaylo::VayloLog& log) {
        nlohmann::ordered_json json;
        if (const auto error = log.encode(json)) {
            account_->record("devstatus", "record not encoded: " + error->description);
            return;
        }
        const auto& data = json["data"];
        const std::string kind = data.value("subtype", "?");
        nlohmann::ordered_json own = nlohmann::ordered_json::object();
        // ordered_json keeps the payload's member order, so the dumped text lists the record's own
        // members in the order the record encoded them.
        for (const auto& [key, value] : data.items()) {
            if (!kCommonKeys.contains(key)) own[key] = value;
        }
        account_->record("devstatus", "record " + kind + " " + own.dump(), [&] {
            return Account::Fields{{"subtype", kind}, {"record", own}};
        });
    }

    // The members of every record's payload.
    inline static const std::set<std::string> kCommonKeys{"subtype",          "ua",
                                                          "application_name", "application_version",
                                                          "lib_version",      "date",
                                                          "phone_date",       "network_status",
                                                          "phone_id",         "vaylo_id",
                                                          "app_state",        "time_in_db",
                                                          "battery_level",    "charging_status",
                                                          "airplane_status"};

    const std::shared_ptr<Account> account_;
    const std::shared_ptr<vaylo::AnalyticsManager> next_;
};

} // namespace

// manager_ is built first because every generator below takes it. Members are initialised in their
// declaration order in the header, so moving manager_ further down would hand the generators a
// null manager.
DeviceStatusLogs::DeviceStatusLogs(std::shared_ptr<Account> account, std::shared_ptr<platform::KeyValueStore> store,
                                   const std::shared_ptr<orvane::LocationDispatcher>& locationDispatcher,
                                   std::shared_ptr<vaylo::AnalyticsManager> analytics)
    : manager_(std::make_shared<AccountAnalyticsManager>(std::move(account), std::move(analytics))),
      bluetooth_(orvane::BluetoothDispatcher::create()),
      wifi_(std::make_shared<vaylo::LogGeneratorWifiStatus>(manager_, store)),
      ble_(std::make_shared<vaylo::LogGeneratorBleStatus>(manager_, store)),
      notification_(std::make_shared<vaylo::LogGeneratorNotificationStatus>(manager_, store)),
      locationServices_(std::make_shared<vaylo::LogGeneratorLocationProviderEnabled>(manager_, store)),
      locationPermission_(std::make_shared<vaylo::LogGeneratorLocationPermission>(manager_, store)),
      motion_(std::make_shared<vaylo::LogGeneratorMotionStatus>(manager_, store)) {
    // Only these two generators are registered with dispatchers, and neither gets the lifecycle
    // relays below. The Bluetooth dispatcher is created here and owned by this object alone.
    bluetooth_->addDelegate(ble_);
    locationDispatcher->addDelegate(locationPermission_);
}

// The Wi-Fi, notification, location-services and motion generators are told in the same order for
// both states.
void DeviceStatusLogs::onAppInForeground() {
    wifi_->onAppInForeground();
    notification_->onAppInForeground();
    locationServices_->onAppInForeground();
    motion_->onAppInForeground();
}

void DeviceStatusLogs::onAppInBackground() {
    wifi_->onAppInBackground();
    notification_->onAppInBackground();
    locationServices_->onAppInBackground();
    motion_->onAppInBackground();
}

} // namespace host

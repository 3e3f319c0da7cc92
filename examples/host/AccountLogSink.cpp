/*
 * Routes each kit log entry to the account. Analytics refusals are recognised by their exact
 * source file and function, then counted and written as kind "analytics" at any level. Every other
 * entry is written as kind "log", but only at or above the shown level.
 */
#include "host/AccountLogSink.hpp"

#include <string_view>

namespace host {

// Only debug entries can be refusals. Returning true tells write() the entry is already recorded.
bool AccountLogSink::wroteAnalyticsRefusal(const orvane::LogEntry& entry) {
    if (entry.level != orvane::LogLevel::debug) return false;
    const std::string_view file = entry.file;
    const std::string_view function = entry.function;
    if (file == kUpdaterSource && function == "updateParameters(parameters:)") {
        ++settingsRefused_;
        const std::string reason = entry.message();
        account_->record("analytics", "settings refused: " + reason, [&] {
            return Account::Fields{{"action", "settingsRefused"}, {"reason", reason}};
        });
        return true;
    }
    if (file == kManagerSource && (function == "doOptinsAuthorizeLog(_:)" || function == "isAuthorizedToBeSent(_:)")) {
        ++recordsDropped_;
        const std::string reason = entry.message();
        const bool optin = function == "doOptinsAuthorizeLog(_:)";
        account_->record("analytics", "dropped a record: " + reason, [&] {
            return Account::Fields{
                {"action", "dropped"}, {"by", optin ? "optin" : "disabledLogTypes"}, {"reason", reason}};
        });
        return true;
    }
    return false;
}

void AccountLogSink::write(const orvane::LogEntry& entry) {
    // The refusal check runs before the level test. A debug refusal is therefore written even when
    // debug lies below shownLevel_, and it is never written a second time as "log".
    if (wroteAnalyticsRefusal(entry) || entry.level < shownLevel_) return;
    const std::string level = orvane::toString(entry.level);
    account_->record("log", level + " " + entry.file + " " + entry.function + ": " + entry.message(), [&] {
        return Account::Fields{{"level", level}, {"file", entry.file}, {"function", entry.function}};
    });
}

} // namespace host

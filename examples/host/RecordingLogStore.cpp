/*
 * Subclasses the kit's database log queue so that saving, marking, deleting and trimming rows each
 * go through the base implementation and then add a line of kind "analytics" to the account, with
 * running totals kept in counters. Lines for stored records also give the pending count and, from
 * the rule the host supplies, when the kit will upload on its own. The delete call's console
 * message is swallowed by swapping std::cout's buffer for the length of that call.
 */
#include "host/RecordingLogStore.hpp"

#include "OrvaneCommon/Cursor.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "OrvaneCommon/SQLiteDatabase.hpp"
#include "host/Wording.hpp"

#include <iostream>
#include <map>
#include <streambuf>
#include <string_view>
#include <utility>

namespace host {
namespace {

// The record's kind as its text names it ("REDIRECT"), or "?".
std::string kindOf(std::string_view log) {
    constexpr std::string_view key = "\"subtype\":\"";
    const auto start = log.find(key);
    if (start == std::string_view::npos) return "?";
    // A missing closing quote also gives "?".
    const auto end = log.find('"', start + key.size());
    if (end == std::string_view::npos) return "?";
    return std::string(log.substr(start + key.size(), end - start - key.size()));
}

std::string rows(const std::vector<std::int64_t>& ids) {
    if (ids.empty()) return "no row";
    if (ids.size() == 1) return "row " + std::to_string(ids.front());
    // Only the first and last ids are named, so {4, 5, 9} reads "rows 4 to 9".
    return "rows " + std::to_string(ids.front()) + " to " + std::to_string(ids.back());
}

std::string records(std::size_t count) {
    return Wording::counted(static_cast<std::int64_t>(count), "record");
}

std::string seconds(double value) {
    return orvane::NumberUtils::doubleText(value);
}

// When the manager's rule starts an upload of its own with `pending`
// records, or nothing when one follows at once. (An upload asked for goes
// whatever the rule says.)
std::string waitingFor(const RecordingLogStore::UploadRule& rule, int pending) {
    // Traces with maxLogs 10: pending 4 and no window gives "; the kit uploads on its own at 10
    // pending"; pending 10 and no window gives nothing; pending 12 with a window gives "; the kit
    // uploads on its own at the next record stored" followed by the window clause.
    const bool enough = pending >= rule.maxLogs;
    const std::string atCount = "; the kit uploads on its own at " + std::to_string(rule.maxLogs) + " pending";
    if (!rule.windowOpensAt) return enough ? std::string() : atCount;
    const std::string window = ", once the upload window opens at " + seconds(*rule.windowOpensAt) + " s (maxTime " +
                               seconds(rule.maxTimeSeconds) + " s)";
    if (enough) return "; the kit uploads on its own at the next record stored" + window;
    return atCount + window;
}

// Drops what is written to it.
class NullBuffer final : public std::streambuf {
protected:
    // Reporting success keeps std::cout from setting badbit while this buffer is in place.
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    // Claims every character as written and keeps none.
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

} // namespace

RecordingLogStore::RecordingLogStore(std::shared_ptr<const orvane::TimeProvider> clock,
                                     std::shared_ptr<Account> account, std::function<void()> beforeUpload,
                                     std::function<UploadRule()> uploadRule)
    : DbLogManager(std::move(clock)),
      account_(std::move(account)),
      beforeUpload_(std::move(beforeUpload)),
      uploadRule_(std::move(uploadRule)) {}

int RecordingLogStore::rowCount() {
    auto db = getDatabase();
    if (!db) return -1;
    // COUNT(*) over the whole table with no condition; no database, no cursor, no row or a null
    // value all give -1.
    auto cursor = db->query(TABLE_NAME, {"COUNT(*)"}, "");
    if (!cursor || !cursor->moveToNext()) return -1;
    return cursor->getInt(0).value_or(-1);
}

std::vector<std::int64_t> RecordingLogStore::saveLogs(const std::vector<std::string>& logs) {
    // The base returns one id per log, in order; a negative id marks a log that was not stored and
    // is left out of the counts.
    auto ids = DbLogManager::saveLogs(logs);
    std::map<std::string, int> kinds;
    std::vector<std::int64_t> saved;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] < 0) continue;
        saved.push_back(ids[i]);
        // Kinds are tallied in a std::map, so the text lists them in key order.
        ++kinds[kindOf(logs[i])];
    }
    stored_ += saved.size();
    std::string named;
    for (const auto& [kind, count] : kinds) {
        named += (named.empty() ? "" : ", ") + std::to_string(count) + " " + kind;
    }
    // Counted after the save, so the pending figure includes these records.
    const int pending = countLogsToPush();
    // With no rule function the default rule applies: maxLogs 0 and no window, so waitingFor adds
    // nothing.
    const UploadRule rule = uploadRule_ ? uploadRule_() : UploadRule{};
    account_->record("analytics",
                     "stored " + records(saved.size()) + " (" + named + "), " + rows(saved) + "; " +
                         std::to_string(pending) + " pending" + waitingFor(rule, pending),
                     [&] {
                         Account::Fields fields{{"action", "stored"}, {"records", saved.size()},
                                                {"kinds", kinds},     {"failed", ids.size() - saved.size()},
                                                {"pending", pending}, {"maxLogs", rule.maxLogs}};
                         if (rule.windowOpensAt) fields["windowOpensAt"] = *rule.windowOpensAt;
                         return fields;
                     });
    return ids;
}

int RecordingLogStore::updateLogsStatus(const std::vector<std::int64_t>& ids, int status) {
    // Status 1 is treated as marking a batch for upload, and the host's hook runs before the rows
    // are marked; any other status is recorded and counted as a failed upload.
    if (status == 1 && beforeUpload_) beforeUpload_();
    const int changed = DbLogManager::updateLogsStatus(ids, status);
    if (status == 1) {
        account_->record("analytics", "uploading " + records(ids.size()) + ", " + rows(ids), [&] {
            return Account::Fields{{"action", "uploading"}, {"records", ids.size()}};
        });
    } else {
        ++failedBatches_;
        failed_ += ids.size();
        account_->record("analytics", "upload failed: " + records(ids.size()) + " pending again", [&] {
            return Account::Fields{{"action", "failed"}, {"records", ids.size()}};
        });
    }
    return changed;
}

int RecordingLogStore::deleteLogs(const std::vector<std::int64_t>& ids) {
    // The store writes "will delete logs (...)" to the standard output, where
    // the account goes: kept out of it.
    NullBuffer dropped;
    // The stream state is saved and restored along with the buffer, so nothing the delete does to
    // std::cout outlasts it; the buffer is put back before the account line is written, since the
    // account's output goes to that stream too.
    const auto state = std::cout.rdstate();
    std::streambuf* kept = std::cout.rdbuf(&dropped);
    const int deleted = DbLogManager::deleteLogs(ids);
    std::cout.rdbuf(kept);
    std::cout.clear(state);
    // Each delete is counted as one uploaded batch of ids.size() records, whatever the base
    // reports as deleted.
    ++batches_;
    uploaded_ += ids.size();
    account_->record(
        "analytics",
        "uploaded a batch of " + records(ids.size()) + "; " + std::to_string(countLogsToPush()) + " pending", [&] {
            return Account::Fields{{"action", "uploaded"}, {"records", ids.size()}};
        });
    return deleted;
}

bool RecordingLogStore::removeOldUnnecessaryLogs() {
    // Counts taken before and after give the number trimmed: 120 then 100 writes 20 trimmed and
    // 100 left. Nothing is written when the base removed nothing or either count failed.
    const int before = rowCount();
    const bool removed = DbLogManager::removeOldUnnecessaryLogs();
    const int after = rowCount();
    if (removed && before >= 0 && after >= 0) {
        trimmed_ += static_cast<std::size_t>(before - after);
        account_->record(
            "analytics",
            "trimmed " + records(static_cast<std::size_t>(before - after)) + " of the oldest; " +
                std::to_string(after) + " left",
            [&] {
                return Account::Fields{{"action", "trimmed"}, {"records", before - after}, {"left", after}};
            });
    }
    return removed;
}

} // namespace host

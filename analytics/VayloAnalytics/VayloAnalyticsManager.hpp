#pragma once

#include "OrvaneCommon/AppStateDelegate.hpp"
#include "OrvaneCommon/AtomicSharedPtr.hpp"
#include "OrvaneCommon/ParameterUpdater.hpp"
#include "OrvaneCommon/Promise.hpp"
#include "OrvaneCommon/TimeProvider.hpp"
#include "VayloAnalytics/AnalyticsManager.hpp"
#include "VayloAnalytics/DbLogManager.hpp"
#include "VayloAnalytics/model/VayloAnalyticsParameters.hpp"
#include "VayloAnalytics/model/log/VayloLog.hpp"
#include "VayloConnection/AnalyticsInfo.hpp"
#include "VayloConnection/OptinDelegate.hpp"
#include "VayloConnection/OptinManager.hpp"
#include "VayloConnection/ServerTimeProvider.hpp"
#include "VayloConnection/WsAnalytics.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvane {
class DispatchQueue;
}

namespace vaylo {

class VayloInitializer;

// Where analytics records enter the queue and leave the device.
//
// A record handed to sendLog() goes to the main queue. There it waits in
// memory (at most 200 records, the oldest dropped) until the first settings
// have been applied and the opt-in manager no longer waits for the user's
// answers; then it is dropped when an opt-in its kind needs is refused or the
// server disabled its kind, else it is completed with the device and
// application data (enrich) and handed to the work queue, where it is encoded
// and stored in the log queue (DbLogManager). Once at least `maxLogs` records
// are pending and the upload window is open, or at once on pushLogsNow(), the
// oldest pending records (at most `maxNbLogsToSend`) are uploaded as one body
// {"list":[...]} through WsAnalytics; each record's time_in_db is rewritten to
// its age in the queue, in milliseconds. On success the server time is
// corrected from the reply's date, the rows are deleted and the window moves
// to now + maxTime / 1000 s; on failure the rows are pending again and, from
// 3000 pending rows on, the 100 oldest unprotected ones are trimmed. Nothing
// backs off and nothing retries on a timer: the next stored record that meets
// the condition, pushLogsNow() or tryToPushLogs() tries again.
//
// Beyond that plain road:
//  - One record cannot hold the queue up. A record whose JSON text is over
//    kMaxRecordBytes is not stored, with an error line naming its kind and
//    size. A body holds rows while it stays within the body bound, as well
//    as at most maxNbLogsToSend of them, and always at least one (a row
//    stored before records were bounded may be larger alone). The body
//    bound is kMaxBodyBytes until the server answers 413 (too large) to a
//    body of several rows: the rows are then pending again, with a warning
//    line, and the bound drops to half that body's bytes, so that the next
//    body holds fewer rows, down to one; a server whose own limit is lower
//    than the kit's thus still gets every record it takes alone. The bound
//    never rises again for the manager's life (a new manager starts at
//    kMaxBodyBytes): the server's limit is not known, only that it refused
//    that much. A body of one row that the server answers with 413 deletes
//    that row, with an error line naming it, instead of putting it back: it
//    would never go.
//  - Rows left marked as in upload by an upload that never ended (the process
//    stopped first) are pending again at construction, before any other store
//    work; the upload's time limits (VayloConfiguration) make every upload
//    settle.
//  - Every upload runs on the work queue, tryToPushLogs() included, so that
//    no two uploads read the same pending rows.
//  - A store answer that fails (marking a batch, deleting it after success,
//    putting it back after failure) is warned about; the ids of a delete or a
//    put-back that failed are kept and tried again before the next batch.
//  - A stored row that is not one JSON object once its age is written is
//    deleted with an error line naming its id, never joined into a body.
//
// Queues: main for the gate, the waiting list, the filters and the
// enrichment; the work queue (DispatchQueueUtils::userInitiated) for the
// settings, storage, the upload condition, uploads and their success; the
// failure's trace and its quota line on the promise's completion queue (main),
// its store work on the work queue. The settings, the gate's flag and the
// next upload time are atomic, the settings published before the gate opens;
// the waiting list is touched on main only; the kept ids and the body bound
// on the work queue only. Every line is written through
// GlobalLogger with the source path "analytics/VayloAnalytics/VayloAnalyticsManager".
//
// REQUIRES: made through create() (it registers itself as a delegate).
class VayloAnalyticsManager final : public AnalyticsManager,
                                    public orvane::ParameterUpdater<VayloAnalyticsParameters>,
                                    public OptinDelegate,
                                    public std::enable_shared_from_this<VayloAnalyticsManager> {
public:
    // The application's state as last relayed: "bg" until the first relay.
    // Written on the relay's thread, read on main: atomic.
    class MyAppStateDelegate final : public orvane::AppStateDelegate {
    public:
        void onAppInForeground() override { foreground_.store(true, std::memory_order_relaxed); }
        void onAppInBackground() override { foreground_.store(false, std::memory_order_relaxed); }
        // "fg" or "bg".
        std::string_view appState() const { return foreground_.load(std::memory_order_relaxed) ? "fg" : "bg"; }

    private:
        std::atomic<bool> foreground_{false};
    };

    // The most bytes of JSON text a record may have to be stored (256 KiB):
    // far above what the kit's generators build, far below what would hold
    // uploads up.
    static constexpr std::size_t kMaxRecordBytes = 256 * 1024;
    // The most bytes of an upload's body (512 KiB) until a 413 lowers the
    // bound, unless its first row alone is larger: twice kMaxRecordBytes,
    // room for a record of the largest size beside one nearly as large (the
    // body's brackets and comma take a few bytes), and under the 1 MB that
    // servers commonly take by default.
    static constexpr std::size_t kMaxBodyBytes = 512 * 1024;

    // One upload batch: the body and the row ids in it, in body order.
    struct Logs {
        std::string list;
        std::vector<std::int64_t> ids;
    };

    // The process's manager, made on first use by create(); a new one once
    // another platform is installed. Thread-safe.
    static std::shared_ptr<VayloAnalyticsManager> shared();
    // Drops the process's manager; the next shared() makes a new one.
    static void resetSharedForTesting();

    // Over VayloInitializer::shared(), its application texts and the wall
    // clock.
    static std::shared_ptr<VayloAnalyticsManager> create();
    // Over `vayloInitializer` (its opt-ins, server time, user id,
    // application-state relays and upload configuration), `analyticsInfo` for
    // every record and `timeProvider` (seconds since 1970) for the upload
    // window and the records' age; `dbLogManager` is the log queue (null: the
    // store of the database "logs" on the wall clock).
    // REQUIRES: the pointers other than `dbLogManager` are not null.
    static std::shared_ptr<VayloAnalyticsManager> create(std::shared_ptr<VayloInitializer> vayloInitializer,
                                                         std::shared_ptr<const AnalyticsInfo> analyticsInfo,
                                                         std::shared_ptr<const orvane::TimeProvider> timeProvider,
                                                         std::shared_ptr<DbLogManager> dbLogManager = nullptr);
    ~VayloAnalyticsManager() override;
    VayloAnalyticsManager(const VayloAnalyticsManager&) = delete;
    VayloAnalyticsManager& operator=(const VayloAnalyticsManager&) = delete;

    // AnalyticsManager: both return at once; a null record is ignored.
    void sendLog(std::shared_ptr<VayloLog> log) override;
    void pushLogsNow() override;

    // The host's own attempt: uploads, on the work queue, when the upload
    // condition holds. Returns at once.
    void tryToPushLogs();

    // Settings: applied on the work queue (a null pointer is ignored); every
    // delivery replaces the settings whole and opens the gate.
    void updateParameters(std::shared_ptr<VayloAnalyticsParameters> parameters) override;

    // Runs on the work queue while settings are applied, between their
    // publication and the opening of the gate.
    // REQUIRES: set before the first settings are delivered.
    void setBeforeGateOpensForTesting(std::function<void()> hook) { beforeGateOpensForTesting_ = std::move(hook); }

    // OptinDelegate: drains the waiting list when the gate is open.
    void onAllOptinsGiven() override;

    // The settings in force; the defaults until the first delivery.
    std::shared_ptr<const VayloAnalyticsParameters> analyticsParameter() const;
    bool parametersHaveBeenUpdated() const { return parametersHaveBeenUpdated_.load(); }
    // Seconds since 1970 before which no upload starts on its own.
    double nextTimeToSendLogs() const { return nextTimeToSendLogs_.load(); }
    // The records waiting for the gate. REQUIRES: called on main.
    std::size_t waitingLogCount() const { return logsWaiting_.size(); }
    const std::shared_ptr<MyAppStateDelegate>& appStatedelegate() const { return appStatedelegate_; }
    const std::shared_ptr<DbLogManager>& dbLogManager() const { return dbLogManager_; }

    // The oldest pending rows (at most maxNbLogsToSend, within the body
    // bound, kMaxBodyBytes until a 413 lowers it, but at least one) as one
    // body, each row's age written (updatedCurrentLog); rows that are not
    // then one JSON object are deleted, each with an error line. None when
    // no row is left.
    // REQUIRES: called on the work queue.
    std::optional<Logs> formatLogs();
    // `log` with every time_in_db":-1 (the case of the name ignored, one
    // optional blank on each side of the colon) replaced by time_in_db":
    // and the row's age in milliseconds, (now - insertionDate) * 1000, as the
    // shortest decimal text (1500.0). None when the result is not one JSON
    // object (JsonObjectCheck), so that it cannot spoil a body.
    std::optional<std::string> updatedCurrentLog(double insertionDate, std::string_view log) const;

private:
    VayloAnalyticsManager(std::shared_ptr<VayloInitializer> vayloInitializer,
                          std::shared_ptr<const AnalyticsInfo> analyticsInfo,
                          std::shared_ptr<const orvane::TimeProvider> timeProvider,
                          std::shared_ptr<DbLogManager> dbLogManager);
    // The registrations and the first store work, once the object is shared.
    void start();

    // Main queue.
    bool logsCanBeProcessed() const;
    void putLogInWaiting(std::shared_ptr<VayloLog> log);
    void treatLog(const std::shared_ptr<VayloLog>& log);
    void tryToProcessWaitingLogs();
    bool doOptinsAuthorizeLog(const VayloLog& log) const;
    bool isAuthorizedToBeSent(const VayloLog& log) const;

    // Work queue.
    void storeLog(std::shared_ptr<VayloLog> log);
    bool needToPushLogs();
    std::optional<orvane::Promise<std::monostate>> pushLogs();
    void updateServerTime(const std::optional<std::string>& referenceDate);
    void updateAfterLogsPushed(const std::vector<std::int64_t>& ids, const std::optional<std::string>& referenceDate);
    void putLogsBack(const std::vector<std::int64_t>& ids);
    // A 413 to a body of several rows, `bodyBytes` long: the bound drops to
    // half of it, with a warning line, and the rows are put back.
    void putLogsBackTooLarge(const std::vector<std::int64_t>& ids, std::size_t bodyBytes);
    void updateNextSendingTime();
    void retryStoreWork();
    void deleteRows(const std::vector<std::int64_t>& ids);
    // Appends updatedCurrentLog's text to `out`; false when it is not one
    // JSON object (`out` then holds it all the same).
    bool appendUpdatedLog(std::string& out, double insertionDate, std::string_view log) const;

    const std::shared_ptr<MyAppStateDelegate> appStatedelegate_;
    const std::shared_ptr<DbLogManager> dbLogManager_;
    const std::shared_ptr<orvane::DispatchQueue> asyncQueue_;
    const std::shared_ptr<orvane::DispatchQueue> mainQueue_;
    const std::shared_ptr<const AnalyticsInfo> analyticsInfo_;
    const std::shared_ptr<const orvane::TimeProvider> timeProvider_;
    const std::shared_ptr<VayloInitializer> vayloInitializer_;
    const WsAnalytics wsAnalytics_;
    const std::shared_ptr<ServerTimeProvider> serverTimeProvider_;
    const std::shared_ptr<OptinManager> optinManager_;

    // Written on the work queue, read on main and the host's thread. The
    // settings are stored before the gate's flag (release/acquire), so that
    // an open gate always shows the settings that opened it.
    orvane::AtomicSharedPtr<const VayloAnalyticsParameters> analyticsParameter_;
    std::atomic<double> nextTimeToSendLogs_;
    std::atomic<bool> parametersHaveBeenUpdated_{false};
    std::function<void()> beforeGateOpensForTesting_;

    // Main queue only.
    std::deque<std::shared_ptr<VayloLog>> logsWaiting_;

    // Work queue only: rows whose delete (after success) or put-back (after
    // failure) the store refused, tried again before the next batch.
    std::vector<std::int64_t> idsToDelete_;
    std::vector<std::int64_t> idsToPutBack_;
    // Work queue only: the most bytes of a body of several rows; lowered by
    // a 413 to such a body (putLogsBackTooLarge), never raised.
    std::size_t maxBodyBytes_ = kMaxBodyBytes;
};

} // namespace vaylo

/*
 * Turns records handed to sendLog into stored rows and uploads them in batches. On the main queue,
 * a gate decides whether a record is filtered, enriched and passed on, or kept in a bounded
 * waiting list that is replayed once the gate opens. The gate is open when opt-ins are no longer
 * awaited and settings have arrived. On the work queue, records are encoded to JSON and written
 * through the store's group commit; after each commit, needToPushLogs weighs the pending count
 * against the upload window before pushLogs builds a body, marks its rows as in upload and sends
 * it. A reply deletes the rows and moves the window; a failure puts them back, after an HTTP 413
 * with a smaller body bound. Store statements that fail are remembered and retried before later
 * store work.
 */
#include "VayloAnalytics/VayloAnalyticsManager.hpp"

#include "OrvaneCommon/DeviceUtils.hpp"
#include "OrvaneCommon/DispatchQueue.hpp"
#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/HttpStatusCode.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "OrvaneCommon/PlatformShared.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "VayloAnalytics/model/log/LogSubType.hpp"
#include "VayloAnalytics/utils/JsonObjectCheck.hpp"
#include "VayloConnection/VayloInitializer.hpp"
#include "platform/NoDestructor.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <exception>
#include <tuple>
#include <utility>

namespace vaylo {
namespace {

constexpr const char* kLogSource = "analytics/VayloAnalytics/VayloAnalyticsManager";

using orvane::GlobalLogger;
using orvane::LogItems;

// Seconds from construction to the first upload window, before any settings.
constexpr double kFirstWindowSeconds = 900;
// From this many pending rows on, a failed upload trims the queue.
constexpr int kPendingRowsBeforeTrim = 3000;

orvane::PlatformShared<VayloAnalyticsManager>& sharedSlot() {
    // Never destroyed: the kit's threads may reach it while the process exits.
    static platform::NoDestructor<orvane::PlatformShared<VayloAnalyticsManager>> slot;
    return *slot;
}
// Made while the library loads, before any thread could fork: a child never
// finds it half made.
[[maybe_unused]] auto& sharedSlotMadeAtLoad = sharedSlot();

// A record without data counts as the unknown kind. The name is what the disabled-kinds filter and
// the log lines use.
std::string_view kindName(const VayloLog& log) {
    return toString(log.data ? log.data->subtype : LogSubType::unknown);
}

// "[1, 2, 3]": the ids as the push line writes them.
std::string bracketedIds(const std::vector<std::int64_t>& ids) {
    // Example: ids {4, 7} give "[4, 7]".
    std::string text = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(ids[i]);
    }
    text += ']';
    return text;
}

// The six ASCII whitespace characters the age pattern accepts for each optional \s.
bool isRegexSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// `lower` must already be lowercase, and the caller ensures `text` holds at least lower.size()
// bytes. Only ASCII letters are folded.
bool equalsIgnoringAsciiCase(const char* text, std::string_view lower) {
    for (std::size_t i = 0; i < lower.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// The age pattern: time_in_db"\s?:\s?-1, ignoring case, matched left to
// right without overlap as a regular expression would. Built into code: a
// matcher that needs no compilation cannot fail to compile, and it reads a
// record once, finding candidates by the name's underscore (memchr), which
// few bytes of a record are.
class AgePattern {
public:
    static constexpr std::string_view kName = "time_in_db";
    // In every match the first underscore sits 4 bytes after the start, so an underscore found at
    // u gives the candidate start u - 4.
    static constexpr std::size_t kUnderscore = 4; // "time" then the first '_'

    // The length of the match that starts at `start`, or 0.
    static std::size_t matchAt(std::string_view text, std::size_t start) {
        // There must be room for the name and its closing quote before any byte is compared.
        if (text.size() - start < kName.size() + 1 || !equalsIgnoringAsciiCase(text.data() + start, kName)) return 0;
        std::size_t p = start + kName.size();
        if (text[p] != '"') return 0;
        ++p;
        // Each \s? takes at most one whitespace character, on each side of the colon.
        if (p < text.size() && isRegexSpace(text[p])) ++p;
        if (p >= text.size() || text[p] != ':') return 0;
        ++p;
        if (p < text.size() && isRegexSpace(text[p])) ++p;
        if (p + 1 >= text.size() || text[p] != '-' || text[p + 1] != '1') return 0;
        return p + 2 - start;
    }

    // Appends `text` to `out`, every match replaced by time_in_db": and `age`.
    static void appendReplaced(std::string& out, std::string_view text, std::string_view age) {
        std::size_t copied = 0;
        // Example: in {"time_in_db" : -1,"x":2} the first underscore is at 6, so start is 2 and
        // matchAt answers 16. The output becomes {" then time_in_db": and the age, followed by
        // ,"x":2}.
        std::size_t from = kUnderscore;
        while (from < text.size()) {
            const void* found = std::memchr(text.data() + from, '_', text.size() - from);
            if (!found) break;
            const auto underscore = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
            const std::size_t start = underscore - kUnderscore;
            // A candidate that starts before `copied` would overlap the previous match, so it is
            // skipped, as a left-to-right regex scan would skip it.
            const std::size_t length = start >= copied ? matchAt(text, start) : 0;
            if (length == 0) {
                from = underscore + 1;
                continue;
            }
            out.append(text.substr(copied, start - copied));
            out.append("time_in_db\":");
            out.append(age);
            copied = start + length;
            // The next match's underscore is at least 4 bytes past its start, so the search
            // resumes there.
            from = copied + kUnderscore;
        }
        // Copies the tail; a text with no match is copied whole.
        out.append(text.substr(copied));
    }
};

// The record's JSON text, or none (logged) when it cannot be written.
std::optional<std::string> encodedText(const VayloLog& log) {
    // There are three failure routes, each logged and answered with none: encode() reports an
    // error, dump() throws a type error, or any other standard exception is thrown.
    try {
        nlohmann::ordered_json json;
        if (auto error = log.encode(json)) {
            GlobalLogger::shared().error(
                [&] {
                    return LogItems{"impossible to save logs ", error->description};
                },
                kLogSource, "saveLog(_:)", __LINE__);
            return std::nullopt;
        }
        try {
            // Compact output with no indentation. Non-ASCII text stays UTF-8, and with the strict
            // handler invalid UTF-8 throws the type error caught below.
            return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
        } catch (const nlohmann::ordered_json::type_error&) {
            GlobalLogger::shared().error([] { return LogItems{"impossible to convert data to json string"}; },
                                         kLogSource, "saveLog(_:)", __LINE__);
            return std::nullopt;
        }
    } catch (const std::exception& error) {
        GlobalLogger::shared().error(
            [&] {
                return LogItems{"impossible to save logs ", error.what()};
            },
            kLogSource, "saveLog(_:)", __LINE__);
        return std::nullopt;
    }
}

// Lets needToPushLogs read the pending count only when the debug line will be printed or the
// answer needs it.
bool debugEnabled() {
    return GlobalLogger::shared().minimumLevel() <= orvane::LogLevel::debug;
}

} // namespace

// Made by create() on the first call. Later calls answer the same manager until
// resetSharedForTesting() clears the slot.
std::shared_ptr<VayloAnalyticsManager> VayloAnalyticsManager::shared() {
    return sharedSlot().get([] { return create(); });
}

void VayloAnalyticsManager::resetSharedForTesting() {
    sharedSlot().reset();
}

// The default wiring: the initializer's shared instance, its analytics info, and an absolute
// clock.
std::shared_ptr<VayloAnalyticsManager> VayloAnalyticsManager::create() {
    auto initializer = VayloInitializer::shared();
    auto info = initializer->analyticsInfo();
    return create(std::move(initializer), std::move(info), std::make_shared<orvane::TimeProviderAbsolute>());
}

std::shared_ptr<VayloAnalyticsManager> VayloAnalyticsManager::create(
    std::shared_ptr<VayloInitializer> vayloInitializer, std::shared_ptr<const AnalyticsInfo> analyticsInfo,
    std::shared_ptr<const orvane::TimeProvider> timeProvider, std::shared_ptr<DbLogManager> dbLogManager) {
    std::shared_ptr<VayloAnalyticsManager> manager(new VayloAnalyticsManager(
        std::move(vayloInitializer), std::move(analyticsInfo), std::move(timeProvider), std::move(dbLogManager)));
    // start() uses shared_from_this(), which needs a shared_ptr to own the manager already. For
    // that reason it runs here and not in the constructor.
    manager->start();
    return manager;
}

// Without a given store, a default one is made with its own absolute clock rather than
// `timeProvider`. The first window opens 900 seconds after construction. Settings stay at their
// defaults until updateParameters.
VayloAnalyticsManager::VayloAnalyticsManager(std::shared_ptr<VayloInitializer> vayloInitializer,
                                             std::shared_ptr<const AnalyticsInfo> analyticsInfo,
                                             std::shared_ptr<const orvane::TimeProvider> timeProvider,
                                             std::shared_ptr<DbLogManager> dbLogManager)
    : appStatedelegate_(std::make_shared<MyAppStateDelegate>()),
      dbLogManager_(dbLogManager ? std::move(dbLogManager)
                                 : std::make_shared<DbLogManager>(std::make_shared<orvane::TimeProviderAbsolute>())),
      asyncQueue_(orvane::DispatchQueueUtils::userInitiated()),
      mainQueue_(orvane::DispatchQueueUtils::main()),
      analyticsInfo_(std::move(analyticsInfo)),
      timeProvider_(std::move(timeProvider)),
      vayloInitializer_(std::move(vayloInitializer)),
      wsAnalytics_(vayloInitializer_),
      serverTimeProvider_(vayloInitializer_->serverTimeProvider()),
      optinManager_(vayloInitializer_->optinManager()),
      analyticsParameter_(std::make_shared<const VayloAnalyticsParameters>()),
      nextTimeToSendLogs_(timeProvider_->getTime() + kFirstWindowSeconds) {}

VayloAnalyticsManager::~VayloAnalyticsManager() = default;

void VayloAnalyticsManager::start() {
    // Rows that an upload left marked (the process stopped before its
    // answer) are pending again before any other store work.
    asyncQueue_->async([store = dbLogManager_] {
        if (store->resetLogsInUpload() < 0) {
            GlobalLogger::shared().warning(
                [] { return LogItems{"logs - could not set the logs of an unfinished upload pending again"}; },
                kLogSource, "init(vayloInitializer:analyticsInfo:timeProvider:)", __LINE__);
        }
    });
    // Makes onAllOptinsGiven reach this manager, which replays the waiting list.
    optinManager_->registerOptinDelegate(shared_from_this());
    vayloInitializer_->appStateDetector()->registerAppStateDelegate(appStatedelegate_);
    if (orvane::DeviceUtils::isSystemVersionAtLeast(12)) orvane::DeviceUtils::startAirplaneModeMonitoring();
}

// An atomic load: readers on either queue get one whole settings object, old or new.
std::shared_ptr<const VayloAnalyticsParameters> VayloAnalyticsManager::analyticsParameter() const {
    return analyticsParameter_.load();
}

// --- Gate, waiting list, filters and enrichment (main queue) ---------------

void VayloAnalyticsManager::sendLog(std::shared_ptr<VayloLog> log) {
    // A null record is dropped at once. The gate and the waiting list are only touched on the main
    // queue, so the decision is made there.
    if (!log) return;
    mainQueue_->async([self = shared_from_this(), log = std::move(log)]() mutable {
        if (self->logsCanBeProcessed()) {
            self->treatLog(log);
        } else {
            self->putLogInWaiting(std::move(log));
        }
    });
}

bool VayloAnalyticsManager::logsCanBeProcessed() const {
    return !optinManager_->isWaitingForOptins() && parametersHaveBeenUpdated_.load(std::memory_order_acquire);
}

void VayloAnalyticsManager::putLogInWaiting(std::shared_ptr<VayloLog> log) {
    // Drops the oldest record when the list is full. Example: with a bound of 3 and 3 records
    // waiting, one goes and the new one comes, leaving 3. A bound of 0 or less keeps just the
    // newest record.
    const auto bound = analyticsParameter_.load()->getMaxNumberOfLogsToKeepInWaiting();
    if (static_cast<std::int64_t>(logsWaiting_.size()) >= bound && !logsWaiting_.empty()) logsWaiting_.pop_front();
    logsWaiting_.push_back(std::move(log));
}

void VayloAnalyticsManager::treatLog(const std::shared_ptr<VayloLog>& log) {
    // Filtering comes before enrichment, so a rejected record is neither enriched nor stored.
    if (!doOptinsAuthorizeLog(*log) || !isAuthorizedToBeSent(*log)) return;
    const auto parameters = analyticsParameter_.load();
    log->enrich(*analyticsInfo_, *serverTimeProvider_, optinManager_->isOptinAccepted(Optin::userData),
                parameters->isIdfaEnabled(), std::string(appStatedelegate_->appState()),
                vayloInitializer_->vayloIdProvider()->getVayloId());
    // Encoding and storage move to the work queue; the main queue only filters and enriches.
    asyncQueue_->async([self = shared_from_this(), log] { self->storeLog(log); });
}

void VayloAnalyticsManager::onAllOptinsGiven() {
    tryToProcessWaitingLogs();
}

void VayloAnalyticsManager::tryToProcessWaitingLogs() {
    mainQueue_->async([self = shared_from_this()] {
        // The gate may still be closed, for instance when the opt-ins arrive before the settings.
        // The records then wait until updateParameters calls this again.
        if (!self->logsCanBeProcessed()) return;
        // The moved-from list is cleared so that it is known to be empty. The replay goes in
        // arrival order, and treatLog never adds back to the list.
        auto waiting = std::move(self->logsWaiting_);
        self->logsWaiting_.clear();
        for (const auto& log : waiting) self->treatLog(log);
    });
}

bool VayloAnalyticsManager::doOptinsAuthorizeLog(const VayloLog& log) const {
    // Every opt-in the kind requires must be accepted; a kind requiring none always passes.
    for (const Optin optin : optins(log.data ? log.data->subtype : LogSubType::unknown)) {
        if (!optinManager_->isOptinAccepted(optin)) {
            GlobalLogger::shared().debug(
                [&] {
                    return LogItems{"logs - rejected because optins are not accepted for log type ",
                                    std::string(kindName(log))};
                },
                kLogSource, "doOptinsAuthorizeLog(_:)", __LINE__);
            return false;
        }
    }
    return true;
}

bool VayloAnalyticsManager::isAuthorizedToBeSent(const VayloLog& log) const {
    const auto parameters = analyticsParameter_.load();
    const auto& disabled = parameters->getDisabledLogTypes();
    // Without a disabled list every kind passes; otherwise the kind's name must not appear in it
    // exactly.
    if (!disabled) return true;
    const std::string_view kind = kindName(log);
    if (std::find(disabled->begin(), disabled->end(), kind) == disabled->end()) return true;
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"logs - rejected because server do not accept for log type ", std::string(kind)};
        },
        kLogSource, "isAuthorizedToBeSent(_:)", __LINE__);
    return false;
}

// --- Storage and upload (work queue) ---------------------------------------

void VayloAnalyticsManager::storeLog(std::shared_ptr<VayloLog> log) {
    const std::string_view kind = kindName(*log);
    // The completion of the group commit, also called directly with -1 for a record that is not
    // stored. Either way it logs the id and runs the upload check on the work queue.
    auto stored = [self = shared_from_this(), kind](std::int64_t id) {
        GlobalLogger::shared().debug(
            [&] {
                return LogItems{"logs - save log ", std::to_string(id), " / ", std::string(kind)};
            },
            kLogSource, "treatLog(_:)", __LINE__);
        if (self->needToPushLogs()) self->pushLogs();
    };
    auto text = encodedText(*log);
    log.reset(); // nothing reads the record once it is written
    if (text && text->size() > kMaxRecordBytes) {
        GlobalLogger::shared().error(
            [&] {
                return LogItems{"logs - the ",
                                std::string(kind),
                                " record is ",
                                std::to_string(text->size()),
                                " bytes of JSON, over the bound of ",
                                std::to_string(kMaxRecordBytes),
                                ": not stored"};
            },
            kLogSource, "saveLog(_:)", __LINE__);
        text.reset();
    }
    if (!text) {
        // The completion still runs, so a rejected record still triggers the upload check.
        stored(-1);
        return;
    }
    // Records stored in a burst share one transaction; each one's line and
    // upload check follow its commit, on this queue.
    dbLogManager_->saveLogInGroup(std::move(*text), std::move(stored), asyncQueue_);
}

bool VayloAnalyticsManager::needToPushLogs() {
    // Pending deletes and put-backs go first, so the count does not include rows already uploaded.
    retryStoreWork();
    const double now = timeProvider_->getTime();
    // Seconds until the upload window; zero or less means the window has been reached.
    const double wait = nextTimeToSendLogs_.load() - now;
    const auto maxLogs = analyticsParameter_.load()->getMaxLogs();
    // The count is only read when the answer or the line needs it.
    const int count = wait <= 0 || debugEnabled() ? dbLogManager_->countLogsToPush() : -1;
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"can push logs when ",
                            std::to_string(count),
                            " >= ",
                            std::to_string(maxLogs),
                            " and ",
                            orvane::NumberUtils::doubleText(wait),
                            " <= 0"};
        },
        kLogSource, "needToPushLogs()", __LINE__);
    // Example: with maxLogs 20 and wait -3, 25 pending rows push. The same rows with wait 40 do
    // not, nor does a count of -1 from a failed read.
    return count >= 0 && count >= maxLogs && wait <= 0;
}

void VayloAnalyticsManager::tryToPushLogs() {
    asyncQueue_->async([self = shared_from_this()] {
        if (self->needToPushLogs()) self->pushLogs();
    });
}

void VayloAnalyticsManager::pushLogsNow() {
    mainQueue_->async([self = shared_from_this()] {
        // Two steps on the work queue: a record handed to sendLog() just
        // before is encoded in the first, which queues its write behind it;
        // the second comes after that write, so the upload reads the record.
        self->asyncQueue_->async([self] {
            self->asyncQueue_->async([self] {
                GlobalLogger::shared().debug([] { return LogItems{"logs - push logs now"}; }, kLogSource,
                                             "pushLogsNow()", __LINE__);
                self->retryStoreWork();
                // Any pending row is enough here; the window and maxLogs are not consulted.
                if (self->dbLogManager_->countLogsToPush() >= 1) self->pushLogs();
            });
        });
    });
}

std::optional<orvane::Promise<std::monostate>> VayloAnalyticsManager::pushLogs() {
    GlobalLogger::shared().debug([] { return LogItems{"logs - try to push logs"}; }, kLogSource, "pushLogs()",
                                 __LINE__);
    retryStoreWork();
    // Sending authorisation is read again on every attempt; when it is refused, nothing is read or
    // marked.
    if (!vayloInitializer_->optinManager()->isSendingAuthorized()) return std::nullopt;
    auto logs = formatLogs();
    if (!logs) return std::nullopt;
    // The rows are marked 1 before sending, so that a later batch does not pick them up while this
    // one is under way. If the process stops, start() sets them back to 0.
    if (dbLogManager_->updateLogsStatus(logs->ids, 1) < 0) {
        GlobalLogger::shared().warning(
            [&] {
                return LogItems{"logs - could not mark logs ", bracketedIds(logs->ids),
                                " as being uploaded; they stay pending"};
            },
            kLogSource, "pushLogs()", __LINE__);
        return std::nullopt;
    }
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"logs - push ", bracketedIds(logs->ids)};
        },
        kLogSource, "pushLogs()", __LINE__);
    // The ids are shared by both handlers; the body size is kept for halving the bound after a
    // 413.
    auto ids = std::make_shared<const std::vector<std::int64_t>>(std::move(logs->ids));
    const std::size_t bodyBytes = logs->list.size();
    auto self = shared_from_this();
    // The success handler runs on the work queue. The failure handler runs on the main queue and
    // hands its store work to the work queue, where the store, the retry lists and maxBodyBytes_
    // are also used on success.
    return wsAnalytics_.sendLogs(logs->list)
        .map(
            [self, ids](const WsAnalytics::Reply& reply) {
                GlobalLogger::shared().debug([] { return LogItems{"logs - sending sucess"}; }, kLogSource, "pushLogs()",
                                             __LINE__);
                self->updateAfterLogsPushed(*ids, reply.first);
            },
            asyncQueue_)
        .catchError(
            [self, ids, bodyBytes](const orvane::PromiseError& error) {
                GlobalLogger::shared().debug([] { return LogItems{"logs - sending fails"}; }, kLogSource, "pushLogs()",
                                             __LINE__);
                const bool tooLarge = error.httpStatusCode() == orvane::HttpStatusCode::HTTP_PAYLOAD_TOO_LARGE;
                if (tooLarge && ids->size() == 1) {
                    // Too large even alone: deleted, not put back, where it would head every
                    // later batch and hold every row behind it.
                    GlobalLogger::shared().error(
                        [&] {
                            return LogItems{"logs - log ", std::to_string(ids->front()),
                                            " alone is too large for the server (HTTP 413); deleted"};
                        },
                        kLogSource, "pushLogs()", __LINE__);
                    self->asyncQueue_->async([self, ids] { self->deleteRows(*ids); });
                } else if (tooLarge) {
                    // The same body would be refused again: the next ones are smaller.
                    self->asyncQueue_->async([self, ids, bodyBytes] { self->putLogsBackTooLarge(*ids, bodyBytes); });
                } else {
                    self->asyncQueue_->async([self, ids] { self->putLogsBack(*ids); });
                }
                // A 429 only adds a line; its rows were already put back above like those of any
                // other failure.
                if (error.httpStatusCode() == orvane::HttpStatusCode::HTTP_TOO_MANY_REQUESTS) {
                    GlobalLogger::shared().debug(
                        [] { return LogItems{"You reached your quota, please contact the Vaylo Platform"}; },
                        kLogSource, "pushLogs()", __LINE__);
                }
            },
            mainQueue_);
}

void VayloAnalyticsManager::updateAfterLogsPushed(const std::vector<std::int64_t>& ids,
                                                  const std::optional<std::string>& referenceDate) {
    // Order: the server clock from the reply's date, then the uploaded rows are deleted, then the
    // next window starts from now.
    updateServerTime(referenceDate);
    deleteRows(ids);
    updateNextSendingTime();
}

void VayloAnalyticsManager::deleteRows(const std::vector<std::int64_t>& ids) {
    // On failure the ids join idsToDelete_, which retryStoreWork deletes before later store work.
    if (dbLogManager_->deleteLogs(ids) >= 0) return;
    GlobalLogger::shared().warning(
        [&] {
            return LogItems{"logs - could not delete logs ", bracketedIds(ids), "; will try again"};
        },
        kLogSource, "pushLogs()", __LINE__);
    idsToDelete_.insert(idsToDelete_.end(), ids.begin(), ids.end());
}

void VayloAnalyticsManager::putLogsBack(const std::vector<std::int64_t>& ids) {
    if (dbLogManager_->updateLogsStatus(ids, 0) < 0) {
        GlobalLogger::shared().warning(
            [&] {
                return LogItems{"logs - could not set logs ", bracketedIds(ids), " pending again; will try again"};
            },
            kLogSource, "pushLogs()", __LINE__);
        idsToPutBack_.insert(idsToPutBack_.end(), ids.begin(), ids.end());
    }
    // Runs even when the put-back failed. Example: with 3200 rows pending, up to 100 of the oldest
    // unprotected rows of any status are deleted.
    if (dbLogManager_->countLogsToPush() >= kPendingRowsBeforeTrim && !dbLogManager_->removeOldUnnecessaryLogs()) {
        GlobalLogger::shared().debug([] { return LogItems{"can't delete unnecessary logs, an error occurred..."}; },
                                     kLogSource, "pushLogs()", __LINE__);
    }
}

void VayloAnalyticsManager::putLogsBackTooLarge(const std::vector<std::int64_t>& ids, std::size_t bodyBytes) {
    // Halved from the refused body, not from the bound: that body may have
    // been well under it. Never raised, even by a body built before a lower
    // bound was set.
    maxBodyBytes_ = std::min(maxBodyBytes_, bodyBytes / 2);
    GlobalLogger::shared().warning(
        [&] {
            return LogItems{"logs - the server refused a body of ",
                            std::to_string(ids.size()),
                            " logs (",
                            std::to_string(bodyBytes),
                            " bytes) as too large (HTTP 413); they are pending again and the next bodies hold at most ",
                            std::to_string(maxBodyBytes_),
                            " bytes"};
        },
        kLogSource, "pushLogs()", __LINE__);
    putLogsBack(ids);
}

void VayloAnalyticsManager::retryStoreWork() {
    // Each list is cleared only when its whole statement succeeds; otherwise it is kept whole for
    // the next call.
    if (!idsToDelete_.empty() && dbLogManager_->deleteLogs(idsToDelete_) >= 0) idsToDelete_.clear();
    if (!idsToPutBack_.empty() && dbLogManager_->updateLogsStatus(idsToPutBack_, 0) >= 0) idsToPutBack_.clear();
}

void VayloAnalyticsManager::updateServerTime(const std::optional<std::string>& referenceDate) {
    // A reply without a date leaves the server clock as it was.
    if (!referenceDate) {
        GlobalLogger::shared().debug([] { return LogItems{"no reference date to update serverTime"}; }, kLogSource,
                                     "updateServerTime(referenceDate:)", __LINE__);
        return;
    }
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"update server time: ", *referenceDate};
        },
        kLogSource, "updateServerTime(referenceDate:)", __LINE__);
    serverTimeProvider_->update(*referenceDate);
}

void VayloAnalyticsManager::updateNextSendingTime() {
    const auto maxTime = analyticsParameter_.load()->getMaxTime();
    // maxTime is in milliseconds. Example: 600000 opens the next window 600 seconds from now.
    nextTimeToSendLogs_.store(timeProvider_->getTime() + static_cast<double>(maxTime) / 1000.0);
}

void VayloAnalyticsManager::updateParameters(std::shared_ptr<VayloAnalyticsParameters> parameters) {
    // A null update is ignored, and the gate stays as it was.
    if (!parameters) return;
    asyncQueue_->async([self = shared_from_this(), parameters = std::move(parameters)]() mutable {
        // The settings are in place before the gate opens (release, paired
        // with the gate's acquire on main): a record that finds the gate open
        // is filtered and completed with these settings, never the defaults.
        self->analyticsParameter_.store(std::move(parameters), std::memory_order_release);
        // A test hook that runs between the store of the settings and the opening of the gate.
        if (self->beforeGateOpensForTesting_) self->beforeGateOpensForTesting_();
        self->parametersHaveBeenUpdated_.store(true, std::memory_order_release);
        // The window restarts from now with the new maxTime, and then the waiting records are
        // replayed on the main queue.
        self->updateNextSendingTime();
        self->tryToProcessWaitingLogs();
    });
}

// --- Batches ----------------------------------------------------------------

std::optional<VayloAnalyticsManager::Logs> VayloAnalyticsManager::formatLogs() {
    // The count is clamped into an int for the query. A count of 0 reads no row and gives none.
    const auto rows = dbLogManager_->getLogOrderedByDate(static_cast<int>(
        std::clamp<std::int64_t>(analyticsParameter_.load()->getMaxNbLogsToSend(), 0, std::int64_t{1} << 30)));
    if (rows.empty()) return std::nullopt;
    Logs logs;
    // Room for the rows that may fit, their ages and the commas.
    std::size_t size = 0;
    // A capacity estimate: 32 bytes per row cover its age text and comma. Counting stops once past
    // the bound, because later rows would not fit.
    for (const auto& row : rows) {
        if (size > maxBodyBytes_) break;
        size += std::get<2>(row).size() + 32;
    }
    logs.list.reserve(size + 16);
    logs.list = "{\"list\":[";
    logs.ids.reserve(rows.size());
    std::vector<std::int64_t> bad;
    for (const auto& row : rows) {
        const std::int64_t id = std::get<0>(row);
        const std::size_t before = logs.list.size();
        if (!logs.ids.empty()) logs.list += ',';
        // A row whose rewritten text is not one JSON object is cut back out, comma included, and
        // collected for deletion.
        if (!appendUpdatedLog(logs.list, std::get<1>(row), std::get<2>(row))) {
            logs.list.resize(before);
            GlobalLogger::shared().error(
                [&] {
                    return LogItems{"logs - log ", std::to_string(id), " is not one JSON object; deleted"};
                },
                kLogSource, "formatLogs()", __LINE__);
            bad.push_back(id);
            continue;
        }
        // Within the body's bound with its closing "]}", unless it is the first.
        if (!logs.ids.empty() && logs.list.size() + 2 > maxBodyBytes_) {
            logs.list.resize(before);
            break;
        }
        logs.ids.push_back(id);
    }
    logs.list += "]}";
    // Rows that are not one JSON object are deleted through deleteRows, which retries them later
    // if the delete fails.
    if (!bad.empty()) deleteRows(bad);
    if (logs.ids.empty()) return std::nullopt;
    return logs;
}

bool VayloAnalyticsManager::appendUpdatedLog(std::string& out, double insertionDate, std::string_view log) const {
    // The age in milliseconds. Example: a row inserted at 1000.0 and read at 1002.5 gets 2500.
    const double age = (timeProvider_->getTime() - insertionDate) * 1000.0;
    const std::size_t start = out.size();
    AgePattern::appendReplaced(out, log, orvane::NumberUtils::doubleText(age));
    // Only the text appended here is checked, not what `out` already held.
    return JsonObjectCheck::isOneObject(std::string_view(out).substr(start));
}

std::optional<std::string> VayloAnalyticsManager::updatedCurrentLog(double insertionDate, std::string_view log) const {
    std::string rewritten;
    rewritten.reserve(log.size() + 16);
    // The same rewrite into a new string; none when the result is not one JSON object.
    if (!appendUpdatedLog(rewritten, insertionDate, log)) return std::nullopt;
    return rewritten;
}

} // namespace vaylo

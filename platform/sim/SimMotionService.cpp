/*
 * Simulates the motion-activity service for tests. A single live handler receives pushed samples.
 * History queries are either answered by the service itself through the runner or parked in a
 * first-in, first-out queue until the test answers them. All state sits under mutex_, and each
 * method copies or moves out what it needs before calling a handler without the lock, so a handler
 * may call back into the service. queries_ logs every query with a handler, answered or not, while
 * pending_ holds only those waiting in waiting mode.
 */
#include "platform/sim/SimMotionService.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace platform::sim {

SimMotionService::SimMotionService(std::shared_ptr<TaskRunner> runner) : runner_(std::move(runner)) {}

bool SimMotionService::isActivityAvailable() const {
    std::lock_guard lock(mutex_);
    return available_;
}

MotionAuthorizationStatus SimMotionService::authorizationStatus() const {
    std::lock_guard lock(mutex_);
    return authorization_;
}

void SimMotionService::startActivityUpdates(ActivityHandler handler) {
    // Because it is declared before the lock, it is destroyed after the lock is released, so a
    // replaced handler whose captured state calls back into the service cannot deadlock on mutex_.
    // Every call counts, also one passing an empty handler, which leaves updates stopped as
    // isUpdatingActivities reports.
    ActivityHandler previous; // destroyed outside the lock
    std::lock_guard lock(mutex_);
    ++updateStarts_;
    previous = std::exchange(liveHandler_, std::move(handler));
}

void SimMotionService::stopActivityUpdates() {
    // Counts even when no updates run; the old handler is released only after the lock, as in
    // startActivityUpdates.
    ActivityHandler previous;
    std::lock_guard lock(mutex_);
    ++updateStops_;
    previous = std::exchange(liveHandler_, nullptr);
}

// Only pushActivity uses this combined test; queryActivities checks the two conditions one by one
// to choose its error.
bool SimMotionService::usable() const {
    return available_ && authorization_ == MotionAuthorizationStatus::authorized;
}

// Both bounds are inclusive, and the filter keeps history order before the stable sort. Example:
// startDates 15, 5, 20, 12 with range [10, 20] are filtered to 15, 20, 12 and sorted to 12, 15,
// 20. The list is present even when empty, and the scripted error is passed along unchanged.
SimMotionService::Answer SimMotionService::scriptedAnswer(const HistoryQuery& range) const {
    std::vector<MotionActivity> activities;
    std::copy_if(history_.begin(), history_.end(), std::back_inserter(activities),
                 [&](const MotionActivity& a) { return a.startDate >= range.from && a.startDate <= range.to; });
    std::stable_sort(activities.begin(), activities.end(),
                     [](const MotionActivity& a, const MotionActivity& b) { return a.startDate < b.startDate; });
    return Answer{std::move(activities), historyError_};
}

void SimMotionService::answerLater(HistoryHandler handler, Answer answer) {
    if (!runner_) {
        handler(std::move(answer.activities), std::move(answer.error));
        return;
    }
    // The task holds only the handler and the answer: it is independent of
    // the service's life.
    runner_->post(0, [handler = std::move(handler), answer = std::move(answer)]() mutable {
        handler(std::move(answer.activities), std::move(answer.error));
    });
}

void SimMotionService::queryActivities(double from, double to, HistoryHandler handler) {
    // A null handler is ignored entirely and is not even logged.
    if (!handler) return;
    const HistoryQuery range{from, to};
    Answer answer;
    {
        std::lock_guard lock(mutex_);
        // Logged before the mode is chosen, so refused and waiting queries also appear in
        // historyQueries().
        queries_.push_back(range);
        // Availability is checked before authorisation, so a device that is both unavailable and
        // unauthorised gets notAvailableErrorCode.
        if (!available_) {
            answer = Answer{std::nullopt, MotionError{notAvailableErrorCode, "Motion activity is not available."}};
        } else if (authorization_ != MotionAuthorizationStatus::authorized) {
            answer = Answer{std::nullopt, MotionError{notAuthorizedErrorCode, "Motion activity is not authorized."}};
        } else if (scripted_) {
            answer = scriptedAnswer(range);
        } else {
            // Waiting mode parks the handler and returns without answering; answerNextHistoryQuery
            // or answerHistoryQueriesFrom takes it later.
            pending_.push_back(Pending{range, std::move(handler)});
            return;
        }
    }
    answerLater(std::move(handler), std::move(answer));
}

void SimMotionService::setActivityAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

void SimMotionService::setAuthorizationStatus(MotionAuthorizationStatus status) {
    std::lock_guard lock(mutex_);
    authorization_ = status;
}

bool SimMotionService::pushActivity(std::optional<MotionActivity> sample) {
    ActivityHandler handler;
    {
        std::lock_guard lock(mutex_);
        // When updates are stopped or the service is not usable, the sample is dropped and nothing
        // is counted.
        if (!liveHandler_ || !usable()) return false;
        handler = liveHandler_; // a copy: the handler may replace or stop itself
    }
    // Called without the lock, so the handler may start or stop updates from inside.
    handler(std::move(sample));
    return true;
}

// Answers the oldest query first, passing the given values through with no check against the
// query's range, availability or authorisation.
bool SimMotionService::answerNextHistoryQuery(std::optional<std::vector<MotionActivity>> activities,
                                              std::optional<MotionError> error) {
    HistoryHandler handler;
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) return false;
        handler = std::move(pending_.front().handler);
        pending_.pop_front();
    }
    handler(std::move(activities), std::move(error));
    return true;
}

// Queries already waiting are answered here, synchronously and in arrival order, from the new
// history even if the service has since become unavailable or unauthorised. Later queries still
// pass the checks in queryActivities first.
void SimMotionService::answerHistoryQueriesFrom(std::vector<MotionActivity> history, std::optional<MotionError> error) {
    std::vector<std::pair<HistoryHandler, Answer>> waiting;
    {
        std::lock_guard lock(mutex_);
        scripted_ = true;
        history_ = std::move(history);
        historyError_ = std::move(error);
        for (auto& query : pending_) waiting.emplace_back(std::move(query.handler), scriptedAnswer(query.range));
        pending_.clear();
    }
    for (auto& [handler, answer] : waiting) handler(std::move(answer.activities), std::move(answer.error));
}

// Affects only later queries; any queries already waiting stay waiting.
void SimMotionService::answerHistoryQueriesManually() {
    std::lock_guard lock(mutex_);
    scripted_ = false;
}

// True whenever a handler is set, even while pushActivity would refuse because the service is
// unavailable or unauthorised.
bool SimMotionService::isUpdatingActivities() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(liveHandler_);
}

std::size_t SimMotionService::activityUpdateStartCount() const {
    std::lock_guard lock(mutex_);
    return updateStarts_;
}

std::size_t SimMotionService::activityUpdateStopCount() const {
    std::lock_guard lock(mutex_);
    return updateStops_;
}

std::vector<SimMotionService::HistoryQuery> SimMotionService::historyQueries() const {
    std::lock_guard lock(mutex_);
    return queries_;
}

std::size_t SimMotionService::pendingHistoryQueryCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

} // namespace platform::sim

#pragma once

#include "platform/MotionService.hpp"
#include "platform/TaskRunner.hpp"

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::sim {

// The simulated activity service. Tests push live samples, answer history
// queries and switch availability and authorisation.
//
// Delivery:
//  - pushActivity() calls the live handler synchronously on the calling thread
//    (the simulated world's main thread).
//  - History queries are answered in one of two modes:
//      waiting (the default): each query waits until the test calls
//        answerNextHistoryQuery(), which calls its handler synchronously;
//      scripted: after answerHistoryQueriesFrom(history, error), each query is
//        answered from that history (see there).
//    A query made while the service is unavailable or not authorised is
//    answered by the service itself, in either mode, with no activities and
//    an error (notAvailableErrorCode / notAuthorizedErrorCode).
//    Answers the service gives itself are posted to its runner and reach the
//    handler at the world's next runUntilIdle() or advance(), never inside
//    queryActivities(); without a runner they are given inside the call.
//  - Every query's handler is called exactly once, except for queries still
//    waiting when the service is destroyed, which are dropped.
//
// Defaults: available and authorised, no live updates, waiting mode.
// Thread-safe; handlers are called without the service's lock held.
class SimMotionService final : public MotionService {
public:
    // The platform's error codes for a device without the service and for a
    // user who refused it.
    static constexpr int notAvailableErrorCode = 104;
    static constexpr int notAuthorizedErrorCode = 105;

    struct HistoryQuery {
        double from;
        double to;
    };

    explicit SimMotionService(std::shared_ptr<TaskRunner> runner = nullptr);

    // MotionService.
    bool isActivityAvailable() const override;
    MotionAuthorizationStatus authorizationStatus() const override;
    void startActivityUpdates(ActivityHandler handler) override;
    void stopActivityUpdates() override;
    void queryActivities(double from, double to, HistoryHandler handler) override;

    // Scripting.
    void setActivityAvailable(bool available);
    void setAuthorizationStatus(MotionAuthorizationStatus status);
    // Hands `sample` to the live handler. Answers false, and calls nothing,
    // when no updates run or the service is unavailable or not authorised.
    bool pushActivity(std::optional<MotionActivity> sample);
    // Answers the oldest waiting query with exactly these values. Answers
    // false when no query waits.
    bool answerNextHistoryQuery(std::optional<std::vector<MotionActivity>> activities,
                                std::optional<MotionError> error = std::nullopt);
    // Scripted mode: from now on each query gets the activities of `history`
    // whose startDate lies within [from, to] (a present list, possibly empty,
    // ordered by startDate, ties in the given order) and `error`. Queries
    // already waiting are answered so at once, on the calling thread.
    void answerHistoryQueriesFrom(std::vector<MotionActivity> history, std::optional<MotionError> error = std::nullopt);
    // Back to waiting mode.
    void answerHistoryQueriesManually();

    // Inspection.
    bool isUpdatingActivities() const;
    std::size_t activityUpdateStartCount() const;
    std::size_t activityUpdateStopCount() const;
    // Every query received, oldest first.
    std::vector<HistoryQuery> historyQueries() const;
    std::size_t pendingHistoryQueryCount() const;

private:
    struct Pending {
        HistoryQuery range;
        HistoryHandler handler;
    };
    struct Answer {
        std::optional<std::vector<MotionActivity>> activities;
        std::optional<MotionError> error;
    };

    bool usable() const;                                    // REQUIRES: mutex_ held
    Answer scriptedAnswer(const HistoryQuery& range) const; // REQUIRES: mutex_ held
    void answerLater(HistoryHandler handler, Answer answer);

    const std::shared_ptr<TaskRunner> runner_;
    mutable std::mutex mutex_;
    // Guarded by mutex_.
    bool available_ = true;
    MotionAuthorizationStatus authorization_ = MotionAuthorizationStatus::authorized;
    ActivityHandler liveHandler_;
    std::size_t updateStarts_ = 0;
    std::size_t updateStops_ = 0;
    std::vector<HistoryQuery> queries_;
    std::deque<Pending> pending_;
    bool scripted_ = false;
    std::vector<MotionActivity> history_;
    std::optional<MotionError> historyError_;
};

} // namespace platform::sim

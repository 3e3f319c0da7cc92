#include "platform/sim/SimHttpService.hpp"

#include <limits>
#include <optional>
#include <utility>

namespace platform::sim {

SimHttpService::Reply SimHttpService::Reply::answer(int status, std::vector<std::uint8_t> body, double delaySeconds) {
    Reply reply;
    reply.result = HttpResponse{status, std::move(body)};
    reply.delaySeconds = delaySeconds;
    return reply;
}

SimHttpService::Reply SimHttpService::Reply::answer(int status, const std::string& body, double delaySeconds) {
    return answer(status, std::vector<std::uint8_t>(body.begin(), body.end()), delaySeconds);
}

SimHttpService::Reply SimHttpService::Reply::failure(HttpError::Kind kind, std::string message, double delaySeconds) {
    Reply reply;
    reply.result = HttpError{kind, std::move(message)};
    reply.delaySeconds = delaySeconds;
    return reply;
}

SimHttpService::Reply SimHttpService::Reply::silence() {
    return Reply{};
}

SimHttpService::SimHttpService(std::shared_ptr<TaskRunner> runner) : runner_(std::move(runner)) {}

void SimHttpService::send(HttpRequest request, Completion completion) {
    std::optional<Reply> scripted;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        if (auto it = replies_.find(request.url); it != replies_.end()) scripted = it->second;
    }

    Reply reply;
    if (auto refusal = refusalOf(request)) {
        reply = Reply::failure(refusal->kind, std::move(refusal->message));
    } else if (!scripted) {
        reply = Reply::answer(notScriptedStatus, "not scripted: " + request.url);
    } else if (!scripted->result) {
        const double connect = request.connectTimeoutSeconds;
        const double total = request.totalTimeoutSeconds;
        if (!(connect > 0) && !(total > 0)) {
            // No limit: no end. The completion is kept, never called, until
            // the world goes: dropping it would tell the caller that the
            // request was given up.
            runner_->post(std::numeric_limits<double>::infinity(), [kept = std::move(completion)] {});
            return;
        }
        if (connect > 0 && (!(total > 0) || connect < total)) {
            reply = Reply::failure(HttpError::Kind::timeout, "no connection within the connect limit", connect);
        } else {
            reply = Reply::failure(HttpError::Kind::timeout, "no answer within the total limit", total);
        }
    } else {
        reply = std::move(*scripted);
        if (request.totalTimeoutSeconds > 0 && reply.delaySeconds > request.totalTimeoutSeconds) {
            reply = Reply::failure(HttpError::Kind::timeout, "no answer within the total limit",
                                   request.totalTimeoutSeconds);
        } else if (reply.result->response() && request.maxResponseBytes > 0 &&
                   reply.result->response()->body.size() > request.maxResponseBytes) {
            reply = Reply::failure(HttpError::Kind::tooLarge, "reply body over the cap", reply.delaySeconds);
        }
    }
    runner_->post(reply.delaySeconds, [completion = std::move(completion),
                                       result = std::move(*reply.result)]() mutable { completion(std::move(result)); });
}

void SimHttpService::script(const std::string& url, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_.insert_or_assign(url, std::move(reply));
}

std::vector<HttpRequest> SimHttpService::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t SimHttpService::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

} // namespace platform::sim

/*
 * Answers each request from a table of scripted replies, keyed by the address exactly as written,
 * on the runner's virtual time. send() logs the request, then asks refusalOf() for a refusal and
 * otherwise asks answerOf(). answerOf() walks the redirect chain, adding up each hop's delay,
 * turns silence into a timeout when a limit is set, and applies the body cap. The result is posted
 * to the runner after its delay. The lock guards only the table and the log and is released before
 * anything is posted, so completions never run under it.
 */
#include "platform/sim/SimHttpService.hpp"

#include "platform/Text.hpp"
#include "platform/Url.hpp"

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace platform::sim {

namespace {

bool isHttpsUrl(const std::string& url) {
    const std::string_view scheme = uriScheme(url);
    return scheme.size() == 5 && std::equal(scheme.begin(), scheme.end(), "https", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

SimHttpService::Reply SimHttpService::Reply::answer(int status, std::vector<std::uint8_t> body, double delaySeconds) {
    Reply reply;
    reply.result = HttpResponse{.status = status, .body = std::move(body), .headers = {}};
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

SimHttpService::Reply SimHttpService::Reply::withHeader(std::string name, std::string value) && {
    if (result && result->response()) result->response()->headers.emplace_back(std::move(name), std::move(value));
    return std::move(*this);
}

SimHttpService::SimHttpService(std::shared_ptr<TaskRunner> runner) : runner_(std::move(runner)) {}

// Each pass of the loop handles one hop. The table is read under the lock, but the reply is copied
// out so the rest runs unlocked.
SimHttpService::Reply SimHttpService::answerOf(const HttpRequest& request) const {
    const double connect = request.connectTimeoutSeconds;
    const double total = request.totalTimeoutSeconds;
    const bool startedOnHttps = isHttpsUrl(request.url);
    std::string url = request.url;
    // Seconds the redirects before this address took.
    double spent = 0;
    for (int redirects = 0;; ++redirects) {
        std::optional<Reply> scripted;
        {
            std::lock_guard lock(mutex_);
            if (auto it = replies_.find(url); it != replies_.end()) scripted = it->second;
        }
        // The not-scripted answer arrives after the time earlier hops took. A redirect to an
        // unscripted address therefore still pays for the hops before it.
        if (!scripted) return Reply::answer(notScriptedStatus, "not scripted: " + url, spent);
        if (!scripted->result) {
            // With no limit at all, silence is passed through, and send() turns it into a
            // completion that never runs.
            if (!(connect > 0) && !(total > 0)) return Reply::silence();
            // Worked example: connect 10, total 30. If earlier hops took 5, then 5+10=15 < 30 and
            // the connect timeout fires at 15. If they took 25, then 35 is not below 30 and the
            // total timeout fires at 30.
            if (connect > 0 && (!(total > 0) || spent + connect < total)) {
                return Reply::failure(HttpError::Kind::timeout, "no connection within the connect limit",
                                      spent + connect);
            }
            return Reply::failure(HttpError::Kind::timeout, "no answer within the total limit", total);
        }
        Reply reply = std::move(*scripted);
        // From here on, delaySeconds counts from the original request, not from this hop.
        reply.delaySeconds += spent;
        if (total > 0 && reply.delaySeconds > total) {
            return Reply::failure(HttpError::Kind::timeout, "no answer within the total limit", total);
        }
        const HttpResponse* response = reply.result->response();
        // A scripted error ends the chain as it is; neither the body cap nor the redirect rules
        // apply to it.
        if (!response) return reply;
        std::optional<std::string> location = response->header("Location");
        if (!request.followRedirects || !isRedirect(response->status) || !location) {
            if (request.maxResponseBytes > 0 && response->body.size() > request.maxResponseBytes) {
                return Reply::failure(HttpError::Kind::tooLarge, "reply body over the cap", reply.delaySeconds);
            }
            return reply;
        }
        // redirects counts hops already followed. With maxRedirects 5, the sixth redirect response
        // meets redirects == 5 and fails with a network error.
        if (redirects == maxRedirects) {
            return Reply::failure(HttpError::Kind::network, "more than " + std::to_string(maxRedirects) + " redirects",
                                  reply.delaySeconds);
        }
        if (!isHttpUrl(*location)) {
            return Reply::failure(HttpError::Kind::refusedScheme,
                                  "redirect to another scheme refused: " + printableText(*location),
                                  reply.delaySeconds);
        }
        // Once the chain starts on https, every later hop must stay on https, even though plain
        // http is allowed by isHttpUrl.
        if (startedOnHttps && !isHttpsUrl(*location)) {
            return Reply::failure(HttpError::Kind::refusedScheme,
                                  "redirect from https to http refused: " + printableText(*location),
                                  reply.delaySeconds);
        }
        // The next hop's delay is added to this total, so hop delays accumulate.
        spent = reply.delaySeconds;
        url = std::move(*location);
    }
}

void SimHttpService::send(HttpRequest request, Completion completion) {
    {
        std::lock_guard lock(mutex_);
        // The request is logged before the refusal check, so refused requests appear in requests()
        // too.
        requests_.push_back(request);
    }
    Reply reply;
    if (auto refusal = refusalOf(request)) {
        // A refusal carries no delay, so it completes at the next run of the runner.
        reply = Reply::failure(refusal->kind, std::move(refusal->message));
    } else {
        reply = answerOf(request);
    }
    if (!reply.result) {
        // No limit: no end. The completion is kept, never called, until the
        // world goes: dropping it would tell the caller that the request was
        // given up.
        runner_->post(std::numeric_limits<double>::infinity(), [kept = std::move(completion)] {});
        return;
    }
    // The result is moved into the task, and the completion gets it only when the runner reaches
    // the reply's delay.
    runner_->post(reply.delaySeconds, [completion = std::move(completion),
                                       result = std::move(*reply.result)]() mutable { completion(std::move(result)); });
}

void SimHttpService::script(const std::string& url, Reply reply) {
    std::lock_guard lock(mutex_);
    // A later script for the same address replaces the earlier one for every request made
    // afterwards.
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

#pragma once

#include "platform/HttpService.hpp"
#include "platform/TaskRunner.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::sim {

// The simulated HTTP service: each address answers what a test scripted for
// it, on the world's virtual time.
//
// Answers:
//  - A request that no backend sends is refused (refusalOf): an address that
//    is not http or https, a header holding CR or LF.
//  - A scripted address answers its reply, `delaySeconds` after the request,
//    with the reply's headers.
//    A reply whose delay passes the request's total limit completes as a
//    timeout when that limit runs out; a body over the request's cap
//    completes as tooLarge (after the delay). There is no connect phase: the
//    connect limit is only recorded.
//  - A scripted redirect (301, 302, 303, 307 or 308 with a "Location"
//    header naming an absolute address) is followed as HttpService says,
//    unless the request turns followRedirects off: the next address answers
//    what is scripted for it, after the delays of the hops before it added
//    up, and at most five redirects are followed (a sixth ends the request
//    as a network error). Only the request itself is recorded.
//  - A silent address never answers, as a host that takes no connection:
//    the request completes as a timeout when the first of its limits
//    (connect or total) runs out, and never without any limit.
//  - Any other address answers status 404 with the body "not scripted: <address>".
// Every completion is posted to the runner and runs at the world's next
// runUntilIdle() or advance(), never inside send(); answers still waiting when
// the world goes are dropped.
// Thread-safe; completions are called without the service's lock held.
// REQUIRES: a runner (the world gives its own, labelled "platform.http").
class SimHttpService final : public HttpService {
public:
    static constexpr int notScriptedStatus = 404;
    static constexpr int maxRedirects = 5;

    // What an address answers: a response or an error, after a delay; or
    // nothing (silence).
    struct Reply {
        std::optional<HttpResult> result;
        double delaySeconds = 0;

        static Reply answer(int status, std::vector<std::uint8_t> body, double delaySeconds = 0);
        static Reply answer(int status, const std::string& body, double delaySeconds = 0);
        static Reply failure(HttpError::Kind kind, std::string message, double delaySeconds = 0);
        static Reply silence();

        // This reply with one more response header ("Date", "Location"...).
        // REQUIRES: the reply is a response (answer()).
        Reply withHeader(std::string name, std::string value) &&;
    };

    explicit SimHttpService(std::shared_ptr<TaskRunner> runner);

    // HttpService.
    void send(HttpRequest request, Completion completion) override;

    // Scripting: every later request of `url` (compared as written) gets `reply`.
    void script(const std::string& url, Reply reply);

    // Inspection: every request handed to send(), oldest first, refused ones included.
    std::vector<HttpRequest> requests() const;
    std::size_t requestCount() const;

private:
    // What the request's chain of addresses ends with (the request is not
    // refused), its delay counted from the request.
    Reply answerOf(const HttpRequest& request) const;

    const std::shared_ptr<TaskRunner> runner_;
    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::map<std::string, Reply> replies_;
    std::vector<HttpRequest> requests_;
};

} // namespace platform::sim

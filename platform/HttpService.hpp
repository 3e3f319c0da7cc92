#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

enum class HttpMethod { get, post };

struct HttpRequest {
    // An absolute http or https address; any other scheme is refused.
    std::string url;
    HttpMethod method = HttpMethod::get;
    // Request headers, sent in order ("Name", "value"), to the request's own
    // origin only (see HttpService). A name or value holding CR or LF is
    // refused (invalidRequest) and nothing is sent.
    std::vector<std::pair<std::string, std::string>> headers;
    // Sent with post; ignored for get.
    std::vector<std::uint8_t> body;
    // Seconds to connect (for https, the TLS handshake included), and for the
    // whole exchange, redirects included. 0: no limit of that kind (in
    // practice: a backend may stop at its longest, weeks); a connection is
    // then bounded by the total limit, if any.
    double connectTimeoutSeconds = 0;
    double totalTimeoutSeconds = 0;
    // Most bytes of reply body accepted; 0: no cap.
    std::size_t maxResponseBytes = 0;
    // Whether redirects are followed (see HttpService). Off: a 3xx status is
    // the answer, as any other status.
    bool followRedirects = true;
};

// A header field: ("Name", "value").
using HttpHeader = std::pair<std::string, std::string>;

struct HttpResponse {
    // The final status: after the redirects that were followed.
    int status = 0;
    std::vector<std::uint8_t> body;
    // The final response's header fields in the order received, each name as
    // written and its value without the blanks around it. A header repeated
    // is a field per line.
    std::vector<HttpHeader> headers;

    // The value of the last field named `name` (compared in any case), or
    // none.
    std::optional<std::string> header(std::string_view name) const;
};

struct HttpError {
    enum class Kind {
        timeout,        // a time limit of the request ran out
        tooLarge,       // the body passed the request's cap
        refusedScheme,  // the address, or a redirect, is not http or https, or leaves https for http
        invalidRequest, // the request cannot be sent as it is: a header holding CR or LF
        cancelled,      // the service was stopped before an answer
        network,        // anything else: name resolution, connection, TLS, protocol
    };
    Kind kind = Kind::network;
    std::string message;
};

// How a request ended: with a response, or with the error that stopped it;
// always exactly one of the two. A response with any status (404 included)
// is not an error.
class HttpResult {
public:
    // Implicit, so that a completion is called with either.
    HttpResult(HttpResponse response) : outcome_(std::move(response)) {}
    HttpResult(HttpError error) : outcome_(std::move(error)) {}

    // The response, or null when the request ended with an error.
    const HttpResponse* response() const { return std::get_if<HttpResponse>(&outcome_); }
    HttpResponse* response() { return std::get_if<HttpResponse>(&outcome_); }
    // The error, or null when a response came.
    const HttpError* error() const { return std::get_if<HttpError>(&outcome_); }

private:
    std::variant<HttpResponse, HttpError> outcome_;
};

// Sends HTTP requests. Each request is completed exactly once: with the
// response, or with an error.
//
//  - Redirects (301, 302, 303, 307, 308 with a Location) are followed unless
//    the request turns followRedirects off: a bounded number, to http and
//    https addresses only. A request that started on https goes on on https
//    only: a redirect to http ends it as refusedScheme.
//  - The request's headers go to its own origin (scheme, host and port) only:
//    once a redirect leaves that origin, the rest of the chain is followed
//    without them.
//  - The completion runs on a thread of the service, never inside send(),
//    and never with a lock of the service held; a service whose thread was
//    stopped for the end of the process (see LinuxHttpService) completes a
//    new request at once as cancelled, inside send().
//  - Destroying the service completes the requests it had not answered with
//    a cancelled error (a simulated service may drop them instead; see there).
// Thread-safe: send() may be called from any thread.
class HttpService {
public:
    using Completion = std::function<void(HttpResult)>;
    virtual ~HttpService() = default;

    virtual void send(HttpRequest request, Completion completion) = 0;
};

// Whether `url` starts with "http://" or "https://" (in any case).
bool isHttpUrl(const std::string& url);

// Why `request` cannot be sent at all (refusedScheme, invalidRequest), or
// nothing. Every backend refuses such a request without sending anything.
std::optional<HttpError> refusalOf(const HttpRequest& request);

} // namespace platform

/*
 * Turns one batch body into a POST to the configured upload endpoint and settles a promise with
 * the outcome. sendLogs checks, in order, the initializer, the endpoint's presence,
 * isAllowedEndpoint and the installed HTTP service. Each failed check logs an error and answers an
 * already rejected promise. The request is built from a copy of the configuration. The service's
 * completion is moved to the main queue, where settle sorts it into an error, a non-2xx status or
 * a Reply.
 */
#include "VayloConnection/WsAnalytics.hpp"

#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/HttpStatusCode.hpp"
#include "VayloConnection/VayloInitializer.hpp"
#include "platform/HttpService.hpp"
#include "platform/Platform.hpp"
#include "platform/Url.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

namespace vaylo {
namespace {

constexpr const char* kLogSource = "connection/VayloConnection/WsAnalytics";

// Each byte is lowered on its own. It is cast through unsigned char because std::tolower must not
// receive a negative char.
std::string lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// `line` is the caller's, so the error names the failing check. The promise comes back already
// rejected and nothing is sent.
orvane::Promise<WsAnalytics::Reply> refuse(const std::string& reason, int line) {
    orvane::GlobalLogger::shared().error(
        [&] {
            return orvane::LogItems{"WsAnalytics sendLogs - ", reason};
        },
        kLogSource, "sendLogs(_:)", line);
    return orvane::Promise<WsAnalytics::Reply>::rejected(orvane::PromiseError::other(reason));
}

// Settles the upload's promise with what the service answered.
void settle(const orvane::PromiseResolver<WsAnalytics::Reply>& resolver, platform::HttpResult result) {
    if (const auto* error = result.error()) {
        orvane::GlobalLogger::shared().warning(
            [&] {
                return orvane::LogItems{"WsAnalytics sendLogs - the upload failed: ", error->message};
            },
            kLogSource, "sendLogs(_:)", __LINE__);
        std::string message = "upload failed: " + error->message;
        // Only the cancelled kind maps to PromiseError::cancelled; every other error kind becomes
        // other.
        resolver.reject(error->kind == platform::HttpError::Kind::cancelled
                            ? orvane::PromiseError::cancelled(std::move(message))
                            : orvane::PromiseError::other(std::move(message)));
        return;
    }
    auto& response = *result.response();
    // A 3xx also lands here: redirects are not followed, so a moved endpoint rejects with its
    // status.
    if (!orvane::HttpStatusCode::isSuccess(response.status)) {
        const std::string status = std::to_string(response.status);
        orvane::GlobalLogger::shared().warning(
            [&] {
                return orvane::LogItems{"WsAnalytics sendLogs - the server answered HTTP status ", status};
            },
            kLogSource, "sendLogs(_:)", __LINE__);
        resolver.reject(orvane::PromiseError::httpStatus(response.status, "upload answered HTTP status " + status));
        return;
    }
    resolver.fulfil(
        WsAnalytics::Reply{response.header("Date"), std::string(response.body.begin(), response.body.end())});
}

} // namespace

WsAnalytics::WsAnalytics(std::shared_ptr<VayloInitializer> vayloInitializer)
    : vayloInitializer_(std::move(vayloInitializer)) {}

bool WsAnalytics::isAllowedEndpoint(const std::string& endpoint) {
    if (!platform::isHttpUrl(endpoint)) return false;
    const std::string scheme = lowercase(platform::uriScheme(endpoint));
    if (scheme == "https") return true;
    // http: the loopback alone, the authority being a host and a port at most
    // (no user part that would move the request elsewhere).
    const std::string_view rest = std::string_view(endpoint).substr(scheme.size() + 3);
    std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    std::string_view port;
    // For a bracketed host the port starts after ']'. In [::1]:9000, find gives 4, so portStart is
    // 5. With no ']', npos + 1 wraps to 0.
    const std::size_t portStart = host.starts_with('[') ? host.find(']') + 1 : host.find(':');
    if (portStart == 0) return false; // "[" without "]"
    if (portStart != std::string_view::npos && portStart < host.size()) {
        port = host.substr(portStart);
        host = host.substr(0, portStart);
        if (port.front() != ':' ||
            !std::all_of(port.begin() + 1, port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
    }
    const std::string name = lowercase(host);
    return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

orvane::Promise<WsAnalytics::Reply> WsAnalytics::sendLogs(const std::string& body) const {
    if (!vayloInitializer_) return refuse("no initializer: nothing is uploaded", __LINE__);
    // A copy taken under the initializer's lock, so a prepare during the upload does not change
    // this request.
    const VayloConfiguration configuration = vayloInitializer_->configuration();
    if (configuration.uploadEndpoint.empty()) {
        return refuse("no upload endpoint is configured: nothing is uploaded", __LINE__);
    }
    if (!isAllowedEndpoint(configuration.uploadEndpoint)) {
        // The address is not written out: it may hold a user part.
        return refuse("the upload endpoint is refused: only https, or http on the loopback, is used", __LINE__);
    }
    const auto services = platform::installedServices();
    if (!services || !services->http) return refuse("no HTTP service is installed: nothing is uploaded", __LINE__);

    platform::HttpRequest request;
    request.url = configuration.uploadEndpoint;
    request.method = platform::HttpMethod::post;
    request.headers.emplace_back("Content-Type", "application/json");
    // The key header is added only for a non-empty key, and no log line here includes the key.
    if (!configuration.uploadKey.empty()) request.headers.emplace_back(keyHeader, configuration.uploadKey);
    request.body.assign(body.begin(), body.end());
    request.connectTimeoutSeconds = configuration.uploadConnectTimeoutSeconds;
    request.totalTimeoutSeconds = configuration.uploadTimeoutSeconds;
    request.maxResponseBytes = maxReplyBytes;
    request.followRedirects = false;

    auto [promise, resolver] = orvane::Promise<Reply>::pending();
    // The resolver is copied into the callback. settle is posted to the main queue, so a sent
    // upload settles there whichever thread the service calls back on.
    services->http->send(std::move(request), [resolver = resolver, mainQueue = orvane::DispatchQueueUtils::main()](
                                                 platform::HttpResult result) {
        mainQueue->async([resolver, result = std::move(result)]() mutable { settle(resolver, std::move(result)); });
    });
    return promise;
}

} // namespace vaylo

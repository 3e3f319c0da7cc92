/*
 * Sends one bounded GET per download through the platform's HTTP service and turns the answer into
 * a promise. A 2xx body fulfils it as Bytes held in a std::any; any other status, or a transport
 * error, rejects it. The service is taken at construction, so a later install does not change
 * which service a downloader uses.
 */
#include "OrvaneActions/utils/HttpDownloader.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/HttpService.hpp"
#include "platform/Platform.hpp"

#include <string>
#include <utility>

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/utils/HttpDownloader";

std::shared_ptr<platform::HttpService> installedHttp() {
    const auto services = platform::installedServices();
    return services ? services->http : nullptr;
}

// Maps each transport error kind to a promise error. A refused scheme or an invalid request is bad
// input, a stop is a cancellation, and timeouts, size overruns and network failures are other
// errors; each message names the address.
PromiseError errorOf(const platform::HttpError& error, const std::string& address) {
    using Kind = platform::HttpError::Kind;
    switch (error.kind) {
    case Kind::refusedScheme: return PromiseError::badInput("not an http or https address: " + address);
    case Kind::cancelled: return PromiseError::cancelled("download of " + address + " stopped: " + error.message);
    case Kind::timeout: return PromiseError::other("download of " + address + " timed out: " + error.message);
    case Kind::tooLarge: return PromiseError::other("download of " + address + " too large: " + error.message);
    case Kind::invalidRequest: return PromiseError::badInput("download of " + address + " refused: " + error.message);
    case Kind::network: break;
    }
    // Network failures reach this generic failure message.
    return PromiseError::other("download of " + address + " failed: " + error.message);
}

} // namespace

HttpDownloader::HttpDownloader() : HttpDownloader(installedHttp()) {}

HttpDownloader::HttpDownloader(std::shared_ptr<platform::HttpService> http) : http_(std::move(http)) {}

Promise<std::any> HttpDownloader::downloadFile(const std::string& address) {
    if (!http_) {
        GlobalLogger::shared().error(
            [&] {
                return LogItems{"HttpDownloader no HTTP service is installed: cannot download ", address};
            },
            kLogSource, "downloadFile(_:)", __LINE__);
        return Promise<std::any>::rejected(PromiseError::other("no HTTP service is installed"));
    }
    platform::HttpRequest request;
    request.url = address;
    request.connectTimeoutSeconds = connectTimeoutSeconds;
    request.totalTimeoutSeconds = totalTimeoutSeconds;
    request.maxResponseBytes = maxBytes;
    // The pending pair separates the promise returned to the caller from the resolver the callback
    // settles. The callback holds its own copies of the resolver and the address, so it can run
    // after this call returns.
    auto [promise, resolver] = Promise<std::any>::pending();
    http_->send(std::move(request), [resolver = resolver, address](platform::HttpResult result) {
        if (const auto* error = result.error()) {
            resolver.reject(errorOf(*error, address));
        } else if (auto* response = result.response(); response->status < 200 || response->status > 299) {
            // For example, a 404 rejects with "HTTP status 404 for <address>"; statuses 200
            // through 299 fulfil.
            resolver.reject(PromiseError::other("HTTP status " + std::to_string(response->status) + " for " + address));
        } else {
            resolver.fulfil(std::any(Bytes(std::move(response->body))));
        }
    });
    return promise;
}

} // namespace orvane

#pragma once

#include "OrvaneActions/inappaction/Downloader.hpp"

#include <cstddef>
#include <memory>

namespace platform {
class HttpService;
}

namespace orvane {

// The stock downloader: one GET through the platform's HTTP service.
//
//  - Fulfilled with the body when the final status is 2xx; any other status
//    rejects with "HTTP status <status> for <address>".
//  - Limits: connectTimeoutSeconds to connect, totalTimeoutSeconds in all,
//    maxBytes of body; past them the download is rejected.
//  - An address that is not http or https rejects as bad input; a service
//    that stopped before answering rejects as cancelled.
//  - Without an HTTP service every download is rejected, with an error line.
// The promise is settled on the service's thread; its steps run on their
// own queues. Thread-safe.
class HttpDownloader final : public Downloader {
public:
    static constexpr double connectTimeoutSeconds = 10;
    static constexpr double totalTimeoutSeconds = 30;
    static constexpr std::size_t maxBytes = 20 * 1024 * 1024;

    // Over the installed platform's HTTP service, or none when no platform or
    // no such service is installed.
    HttpDownloader();
    explicit HttpDownloader(std::shared_ptr<platform::HttpService> http);

    Promise<std::any> downloadFile(const std::string& address) override;

private:
    const std::shared_ptr<platform::HttpService> http_;
};

} // namespace orvane

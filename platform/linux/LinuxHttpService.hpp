#pragma once

#include "platform/HttpService.hpp"

#include <memory>

namespace platform::linuxos {

// HTTP through libcurl: one multi handle driven by a thread of the service's
// own, which runs every transfer and calls every completion.
//
//  - Only http and https, for the address and for each redirect (at most
//    five are followed); another scheme completes as refusedScheme, an
//    address of another scheme without any network traffic.
//  - TLS peers and host names are verified; no signals are used.
//  - The body cap is enforced while the body arrives, whatever the length the
//    server announces (or none, as with a chunked body).
//  - Destroying the service stops its thread: requests not yet answered are
//    completed with a cancelled error first (on that thread), and no thread is
//    left running.
// Thread-safe. A completion may destroy the service.
class LinuxHttpService final : public HttpService {
public:
    LinuxHttpService();
    ~LinuxHttpService() override;
    LinuxHttpService(const LinuxHttpService&) = delete;
    LinuxHttpService& operator=(const LinuxHttpService&) = delete;

    void send(HttpRequest request, Completion completion) override;

    struct Worker;

private:
    std::shared_ptr<Worker> worker_;
};

} // namespace platform::linuxos

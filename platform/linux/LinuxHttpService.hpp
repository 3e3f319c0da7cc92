#pragma once

#include "platform/HttpService.hpp"

#include <memory>
#include <string>

namespace platform::linuxos {

// HTTP through libcurl: one multi handle driven by a thread of the service's
// own, which runs every transfer and calls every completion.
//
//  - Only http and https, for the address and for each redirect (at most
//    five are followed, none when the request turns followRedirects off:
//    then a 3xx is the answer); another scheme completes as refusedScheme, an
//    address of another scheme without any network traffic. The service
//    follows redirects itself (not curl), so that it checks each one first:
//    from https only to https, the headers only to the request's origin;
//    301 and 302 after a POST, and 303, go on as a GET.
//  - A connect limit of 0 sets curl's longest, about 24.8 days: in practice
//    none (curl's own 0 would mean 300 s). The total limit covers the whole
//    chain of redirects.
//  - The response's headers are those of the final response (of the last
//    hop; not those of a 100 Continue before it), values trimmed of blanks.
//  - TLS peers and host names are verified; no signals are used.
//  - The body cap is enforced while the body arrives, whatever the length the
//    server announces (or none, as with a chunked body).
//  - Destroying the service stops its thread: requests not yet answered are
//    completed with a cancelled error first (on that thread), and no thread is
//    left running. It waits for the completion being called, after an end
//    step too: no completion runs past the service.
//  - The thread is one of LinuxLifetime's: shutdownServices() waits for the
//    requests under way (within its bound) and then, like the process's exit,
//    stops it the same way (requests under way abandoned, completed as
//    cancelled). A request sent to a stopped service completes at once as
//    cancelled, on the caller's thread.
//  - In a child made by fork(), a service of the parent has no thread: a
//    request completes at once as cancelled, and its destruction neither
//    stops nor joins anything.
// Thread-safe. A completion may destroy the service.
class LinuxHttpService final : public HttpService {
public:
    // `certificateAuthorities`: a PEM file of the authorities to trust instead
    // of the system's; empty: the system's.
    explicit LinuxHttpService(std::string certificateAuthorities = {});
    ~LinuxHttpService() override;
    LinuxHttpService(const LinuxHttpService&) = delete;
    LinuxHttpService& operator=(const LinuxHttpService&) = delete;

    void send(HttpRequest request, Completion completion) override;

    struct Worker;

private:
    std::shared_ptr<Worker> worker_;
};

} // namespace platform::linuxos

#pragma once

#include "OrvaneCommon/Promise.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vaylo {

class VayloInitializer;

// Uploads one batch of analytics records to the endpoint the host prepared
// VayloConnection with (VayloConfiguration): a POST of the batch's JSON body
// through the installed platform's HttpService.
//
//  - The request: the body as "application/json", the configuration's upload
//    key in the keyHeader header (never logged), its connect and total time
//    limits, a reply body of at most maxReplyBytes, and no redirect followed
//    (a 3xx is a status like any other).
//  - The endpoint must be https, or http on the loopback (127.0.0.1, [::1],
//    localhost, with a port or none, nothing else in the authority). Another
//    endpoint, none, or no HTTP service fails without sending, with an error
//    line.
// Thread-safe; the configuration is read at each upload.
class WsAnalytics {
public:
    static constexpr const char* keyHeader = "X-API-Key";
    static constexpr std::size_t maxReplyBytes = 256 * 1024;

    // The reply of a successful upload: the server's reference date (the
    // reply's "Date" header, when it has one) and the reply's body.
    using Reply = std::pair<std::optional<std::string>, std::optional<std::string>>;

    explicit WsAnalytics(std::shared_ptr<VayloInitializer> vayloInitializer);

    // Settles once, on the main queue: with the Reply for a 2xx status (the
    // "Date" header's text as received, which ServerTimeProvider::update
    // takes); with PromiseError::httpStatus(code, ...) for any other status;
    // with an error without status when the upload could not be made or had
    // no answer (of kind cancelled when the service stopped first).
    orvane::Promise<Reply> sendLogs(const std::string& body) const;

    // Whether uploads may go to `endpoint` (see above).
    static bool isAllowedEndpoint(const std::string& endpoint);

private:
    std::shared_ptr<VayloInitializer> vayloInitializer_;
};

} // namespace vaylo

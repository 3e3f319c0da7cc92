#pragma once

#include "OrvaneCommon/Promise.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vaylo {

class VayloInitializer;

// Uploads one batch of analytics records to the endpoint the host prepared
// VayloConnection with (VayloConfiguration): a POST of the batch's JSON body
// through the installed platform's HttpService.
class WsAnalytics {
public:
    // The reply of a successful upload: the server's reference date (the
    // reply's "Date" header, when it has one) and the reply's body.
    using Reply = std::pair<std::optional<std::string>, std::optional<std::string>>;

    explicit WsAnalytics(std::shared_ptr<VayloInitializer> vayloInitializer);

    // Settles once, on the main queue: with the Reply for a 2xx status; with
    // PromiseError::httpStatus(code, ...) for any other status; with an error
    // without status when the upload could not be made or had no answer.
    orvane::Promise<Reply> sendLogs(const std::string& body) const;

private:
    std::shared_ptr<VayloInitializer> vayloInitializer_;
};

} // namespace vaylo

#pragma once

namespace orvane {

// The HTTP statuses the kit names, as the server sends them.
struct HttpStatusCode {
    static constexpr int HTTP_OK = 200;
    static constexpr int HTTP_PAYLOAD_TOO_LARGE = 413;
    static constexpr int HTTP_TOO_MANY_REQUESTS = 429;

    // Whether `status` is a success (2xx).
    static constexpr bool isSuccess(int status) { return status >= 200 && status <= 299; }
};

} // namespace orvane

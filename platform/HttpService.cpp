/*
 * Checks addresses and requests before a backend sends them, and finds response headers by name.
 * refusalOf relies on isHttpUrl first, then rejects line breaks in headers, so a refused request
 * reports one error.
 */
#include "platform/HttpService.hpp"

#include "platform/Text.hpp"
#include "platform/Url.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace platform {

bool isHttpUrl(const std::string& url) {
    const std::string_view scheme = uriScheme(url);
    auto is = [&](std::string_view name) {
        // Each scheme character is lowered and compared with a lowercase literal, so "HTTPS"
        // matches "https".
        return scheme.size() == name.size() &&
               std::equal(scheme.begin(), scheme.end(), name.begin(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    // The scheme must be followed by "//" and a host, as curl expects.
    return (is("http") || is("https")) && url.compare(scheme.size(), 3, "://") == 0 && url.size() > scheme.size() + 3;
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    auto sameName = [&](const std::string& other) {
        return other.size() == name.size() && std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    // Walks from the end, so with two "Set-Cookie" fields the second one's value is returned.
    for (auto it = headers.rbegin(); it != headers.rend(); ++it) {
        if (sameName(it->first)) return it->second;
    }
    return std::nullopt;
}

std::optional<HttpError> refusalOf(const HttpRequest& request) {
    if (!isHttpUrl(request.url)) {
        return HttpError{HttpError::Kind::refusedScheme, "not an http or https address: " + request.url};
    }
    // A CR or LF would end the header line early on the wire.
    auto breaksLine = [](const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; };
    for (const auto& [name, value] : request.headers) {
        if (breaksLine(name) || breaksLine(value)) {
            return HttpError{HttpError::Kind::invalidRequest,
                             "the request header \"" + printableText(name) + "\" holds a line break (CR or LF)"};
        }
    }
    return std::nullopt;
}

} // namespace platform

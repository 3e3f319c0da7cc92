#include "platform/HttpService.hpp"

#include "platform/Url.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace platform {

bool isHttpUrl(const std::string& url) {
    const std::string_view scheme = uriScheme(url);
    auto is = [&](std::string_view name) {
        return scheme.size() == name.size() &&
               std::equal(scheme.begin(), scheme.end(), name.begin(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    // The scheme must be followed by "//" and a host, as curl expects.
    return (is("http") || is("https")) && url.compare(scheme.size(), 3, "://") == 0 && url.size() > scheme.size() + 3;
}

} // namespace platform

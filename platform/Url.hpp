#pragma once

#include <string_view>

namespace platform {

// Whether `text` is an absolute URI, the form a text must have to be opened
// as a URL: a scheme (a letter, then letters, digits, "+", "-" or "."), a
// colon, then anything without a blank or an ASCII control character (bytes
// 0x00-0x1F and 0x7F) anywhere. Nothing is required after the colon
// ("myapp:" is absolute, as an empty path is); bytes above 0x7F are left to
// the program that opens the URL. Such a text never begins with "-", so it
// cannot pass for an option on a command line.
bool isAbsoluteUri(std::string_view text);

// The scheme of `text` as written (before the first colon), or empty when
// `text` is not an absolute URI.
std::string_view uriScheme(std::string_view text);

} // namespace platform

/*
 * Holds a content's origin parts unchanged after construction; getCustomValue answers the value
 * under the first key found, trying the primary key before the fallback.
 */
#include "VayloConnection/ContentDetails.hpp"

#include <utility>

namespace vaylo {

ContentDetails::ContentDetails(Parts parts) : parts_(std::move(parts)) {}

std::optional<std::string> ContentDetails::getCustomValue(const std::string& key,
                                                          const std::string& fallbackKey) const {
    for (const std::string* name : {&key, &fallbackKey}) {
        const auto found = parts_.customValues.find(*name);
        if (found != parts_.customValues.end()) return found->second;
    }
    return std::nullopt;
}

} // namespace vaylo

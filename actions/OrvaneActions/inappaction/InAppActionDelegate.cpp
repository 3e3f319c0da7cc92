/*
 * Builds a listener's default log text from its address, cut to fit a 64-byte buffer.
 */
#include "OrvaneActions/inappaction/InAppActionDelegate.hpp"

#include <cstdio>

namespace orvane {

std::string InAppActionDelegate::description() const {
    char text[64];
    std::snprintf(text, sizeof text, "InAppActionDelegate(%p)", static_cast<const void*>(this));
    return text;
}

} // namespace orvane

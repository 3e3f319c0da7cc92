#pragma once

#include "OrvaneActions/model/PlaceInAppAction.hpp"
#include "OrvaneActions/model/PlaceNotification.hpp"
#include "VayloAnalytics/model/log/PlaceRedirectType.hpp"
#include "VayloAnalytics/model/log/VayloLog.hpp"

#include <memory>
#include <optional>
#include <string>

namespace vaylo {

// The record of a redirect (kind REDIRECT): a VayloLogDataRedirect from the
// content, with the redirect type and origin given.
class VayloLogRedirect final : public VayloLog {
public:
    VayloLogRedirect(const std::shared_ptr<orvane::PlaceInAppAction>& placeInAppAction, PlaceRedirectType redirectType,
                     std::optional<std::string> from);
    VayloLogRedirect(const std::shared_ptr<orvane::PlaceNotification>& placeNotification,
                     PlaceRedirectType redirectType, std::optional<std::string> from);
};

} // namespace vaylo

/*
 * Wraps a visit payload in an app-mobile envelope, built only through create.
 */
#include "VayloAnalytics/model/log/VayloLogVisit.hpp"

#include "VayloAnalytics/model/log/VayloLogDataVisit.hpp"

#include <utility>

namespace vaylo {

VayloLogVisit::VayloLogVisit(std::shared_ptr<VayloLogDataVisit> data) : VayloLog(LogType::appMobile, std::move(data)) {}

std::shared_ptr<VayloLogVisit> VayloLogVisit::create(const platform::Visit& visit) {
    auto data = VayloLogDataVisit::create(visit);
    // A refused visit yields no record, so create never wraps null data.
    if (!data) return nullptr;
    return std::shared_ptr<VayloLogVisit>(new VayloLogVisit(std::move(data)));
}

} // namespace vaylo

/*
 * Builds a scan-fail record: the short URL moved into its payload inside an app-mobile envelope.
 */
#include "VayloAnalytics/model/log/VayloLogScanFail.hpp"

#include "VayloAnalytics/model/log/VayloLogDataScanFail.hpp"

#include <memory>
#include <utility>

namespace vaylo {

VayloLogScanFail::VayloLogScanFail(std::string shortUrl)
    : VayloLog(LogType::appMobile, std::make_shared<VayloLogDataScanFail>(std::move(shortUrl))) {}

} // namespace vaylo

#pragma once

#include "VayloAnalytics/model/log/VayloLog.hpp"

#include <string>

namespace vaylo {

// A "SCAN_FAIL" record (VayloLogDataScanFail).
class VayloLogScanFail final : public VayloLog {
public:
    explicit VayloLogScanFail(std::string shortUrl);
};

} // namespace vaylo

#pragma once

#include "VayloAnalytics/model/log/VayloLog.hpp"
#include "platform/Location.hpp"

#include <memory>

namespace vaylo {

class VayloLogDataVisit;

// The record of a visit (kind VISIT).
class VayloLogVisit final : public VayloLog {
public:
    // The record of `visit`; null when its payload refuses the visit (a date
    // without a value in milliseconds: VayloLogDataVisit::create).
    static std::shared_ptr<VayloLogVisit> create(const platform::Visit& visit);

private:
    explicit VayloLogVisit(std::shared_ptr<VayloLogDataVisit> data);
};

} // namespace vaylo

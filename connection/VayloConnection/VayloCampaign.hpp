#pragma once

#include "OrvaneActions/model/Campaign.hpp"

#include <memory>
#include <string>
#include <vector>

namespace vaylo {

// A campaign of the content model: its id and name, its dates (seconds since
// 1970; an end of 0 or less means none), its filter parameters and the
// periods in which it may notify. Immutable; any thread.
class VayloCampaign final : public orvane::Campaign {
public:
    VayloCampaign(std::string id, std::string name, double startDate = 0, double endDate = 0,
                  orvane::ValueMap filters = {}, std::vector<std::shared_ptr<orvane::Interval>> intervals = {});

    std::string getId() const override { return id; }
    double getStartDate() const override { return startDate; }
    double getEndDate() const override { return endDate; }
    orvane::ValueMap getFilters() const override { return filters; }
    std::vector<std::shared_ptr<orvane::Interval>> getIntervals() const override { return intervals; }

    const std::string id;
    const std::string name;
    const double startDate;
    const double endDate;
    const orvane::ValueMap filters;
    const std::vector<std::shared_ptr<orvane::Interval>> intervals;
};

} // namespace vaylo

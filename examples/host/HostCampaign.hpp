#pragma once

#include "OrvaneActions/model/Campaign.hpp"
#include "OrvaneActions/model/Interval.hpp"
#include "host/Catalogue.hpp"

#include <memory>
#include <string>
#include <vector>

namespace host {

// A period of a catalogue campaign on the world's calendar: bounds in
// milliseconds since 1970, 0 for an open end. Immutable.
class HostInterval final : public orvane::Interval {
public:
    HostInterval(double start, double end) : start_(start), end_(end) {}
    double getStart() const override { return start_; }
    double getEnd() const override { return end_; }

private:
    const double start_;
    const double end_;
};

// A catalogue campaign on the world's calendar: scenario seconds become
// seconds since 1970 (dates) and milliseconds since 1970 (intervals) from
// the world's epoch; an open end is 0. Immutable; any thread.
class HostCampaign final : public orvane::Campaign {
public:
    // `epochSeconds`: the world's time at scenario second 0, in seconds since 1970.
    HostCampaign(const CatalogueCampaign& campaign, double epochSeconds);

    std::string getId() const override { return id_; }
    double getStartDate() const override { return startDate_; }
    double getEndDate() const override { return endDate_; }
    orvane::ValueMap getFilters() const override { return filters_; }
    std::vector<std::shared_ptr<orvane::Interval>> getIntervals() const override { return intervals_; }

private:
    const std::string id_;
    const double startDate_;
    const double endDate_;
    const orvane::ValueMap filters_;
    std::vector<std::shared_ptr<orvane::Interval>> intervals_;
};

} // namespace host

/*
 * Builds the immutable campaign, moving the texts, filters and intervals into its const members
 * and copying the two dates.
 */
#include "VayloConnection/VayloCampaign.hpp"

#include <utility>

namespace vaylo {

VayloCampaign::VayloCampaign(std::string id, std::string name, double startDate, double endDate,
                             orvane::ValueMap filters, std::vector<std::shared_ptr<orvane::Interval>> intervals)
    : id(std::move(id)),
      name(std::move(name)),
      startDate(startDate),
      endDate(endDate),
      filters(std::move(filters)),
      intervals(std::move(intervals)) {}

} // namespace vaylo

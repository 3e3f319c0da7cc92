/*
 * Puts a catalogue campaign's scenario-relative times on the world's calendar. Dates are in
 * seconds since 1970, intervals in milliseconds, and a missing end is 0. For example, epoch 1000
 * and start 5 give an interval start of 1005000.
 */
#include "host/HostCampaign.hpp"

namespace host {

HostCampaign::HostCampaign(const CatalogueCampaign& campaign, double epochSeconds)
    : id_(campaign.id),
      startDate_(epochSeconds + campaign.start),
      endDate_(campaign.end ? epochSeconds + *campaign.end : 0.0),
      filters_(campaign.filters) {
    for (const auto& interval : campaign.intervals) {
        intervals_.push_back(std::make_shared<HostInterval>(
            (epochSeconds + interval.start) * 1000.0, interval.end ? (epochSeconds + *interval.end) * 1000.0 : 0.0));
    }
}

} // namespace host

#pragma once

#include <string>
#include <utility>

namespace orvane {

// One capping row of a campaign filter, as the host reads it: the campaign id,
// the filter that owns the row, the filter's state as a JSON text, whether the
// campaign is over for that filter and when it may notify again.
class CampaignCapping {
public:
    CampaignCapping(std::string id, std::string filterName, std::string filterValues, bool isOver,
                    double nextAuthorizedActivation)
        : id_(std::move(id)),
          filterName_(std::move(filterName)),
          filterValues_(std::move(filterValues)),
          over_(isOver),
          nextAuthorizedActivation_(nextAuthorizedActivation) {}

    const std::string& getId() const { return id_; }
    const std::string& getFilterName() const { return filterName_; }
    const std::string& getFilterValues() const { return filterValues_; }
    bool isOver() const { return over_; }
    void setOver(bool over) { over_ = over; }
    double getNextAuthorizedActivation() const { return nextAuthorizedActivation_; }

private:
    std::string id_;
    std::string filterName_;
    std::string filterValues_;
    bool over_;
    double nextAuthorizedActivation_;
};

} // namespace orvane

#pragma once

#include "OrvaneCommon/Place.hpp"
#include "VayloConnection/Access.hpp"
#include "VayloConnection/Poi.hpp"
#include "VayloConnection/Technology.hpp"
#include "VayloConnection/VayloCampaign.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vaylo {

// Where a content comes from: its access, point of interest, campaign, the
// place it was resolved for (a beacon or a VayloPlaceLocation), the
// technology of the content, its tag and the back end's custom values.
// Every part may be missing (null, or none). Immutable; any thread.
class ContentDetails {
public:
    struct Parts {
        std::shared_ptr<const Access> access;
        std::shared_ptr<const Poi> poi;
        std::shared_ptr<const VayloCampaign> campaign;
        std::shared_ptr<const orvane::Place> place;
        std::shared_ptr<const Technology> technology;
        std::optional<std::string> tag;
        std::map<std::string, std::string> customValues;
    };

    explicit ContentDetails(Parts parts);

    const std::shared_ptr<const Access>& getAccess() const { return parts_.access; }
    const std::shared_ptr<const Poi>& getPoi() const { return parts_.poi; }
    const std::shared_ptr<const VayloCampaign>& getCampaign() const { return parts_.campaign; }
    const std::shared_ptr<const orvane::Place>& getPlace() const { return parts_.place; }
    const std::shared_ptr<const Technology>& getTechnology() const { return parts_.technology; }
    const std::optional<std::string>& getTag() const { return parts_.tag; }
    const std::map<std::string, std::string>& getCustomValues() const { return parts_.customValues; }

    // The custom value under `key`, else the one under `fallbackKey`; none
    // when neither is there.
    std::optional<std::string> getCustomValue(const std::string& key, const std::string& fallbackKey) const;

private:
    const Parts parts_;
};

} // namespace vaylo

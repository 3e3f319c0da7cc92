#pragma once

#include "OrvaneActions/model/PlaceJsonManager.hpp"
#include "host/Catalogue.hpp"

#include <memory>
#include <string>

namespace host {

// The host's JSON form of its contents, for the kit's notifications and
// lists: {"uniqId": "...", "deliveredDate": 1700000012.5}, the date only
// when set. The rest is the catalogue's: a text is read back by finding its
// content id there. A text that is not such an object, or whose id the
// catalogue does not know, is no content. Immutable; any thread.
class HostPlaceJsonManager final : public orvane::PlaceJsonManager {
public:
    static constexpr const char* kUniqIdKey = "uniqId";
    static constexpr const char* kDeliveredDateKey = "deliveredDate";

    // `epochSeconds`: see HostPlaceContent. REQUIRES: catalogue is not null.
    HostPlaceJsonManager(std::shared_ptr<const Catalogue> catalogue, double epochSeconds);

    std::string placeInformationToJson(const std::shared_ptr<orvane::PlaceInformation>& placeInformation) override;
    std::shared_ptr<orvane::PlaceInformation> jsonToPlaceInformation(const std::string& json) override;

private:
    const std::shared_ptr<const Catalogue> catalogue_;
    const double epochSeconds_;
};

} // namespace host

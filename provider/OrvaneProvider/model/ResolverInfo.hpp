#pragma once

#include "OrvaneCommon/Place.hpp"
#include "OrvaneCommon/PlaceContent.hpp"
#include "OrvaneCommon/ProviderStatus.hpp"
#include "OrvaneProvider/model/FetchData.hpp"

#include <memory>
#include <vector>

namespace orvane {

// The result of one resolution. Immutable; holders may keep it and read it
// from any thread.
class ResolverInfo {
public:
    // Note the argument order, which differs from the field order.
    // REQUIRES: fetchData is not null.
    ResolverInfo(std::vector<PlacePtr> allDetectedPlaces, std::vector<PlaceContentPtr> contentPlaceList,
                 std::vector<PlacePtr> unresolvedPlaces, std::shared_ptr<FetchData> fetchData, ProviderStatus status,
                 double timeRemainingBeforeCallingProvider)
        : timeRemainingBeforeCallingProvider_(timeRemainingBeforeCallingProvider),
          status_(status),
          contentPlaceList_(std::move(contentPlaceList)),
          unresolvedPlace_(std::move(unresolvedPlaces)),
          allDetectedPlaces_(std::move(allDetectedPlaces)),
          fetchData_(std::move(fetchData)) {}

    // The limiter's waiting time at the start of the resolution: greater than
    // 0 while provider calls are held back.
    double getTimeRemainingBeforeCallingProvider() const { return timeRemainingBeforeCallingProvider_; }
    // The overall status of the resolution.
    ProviderStatus getStatus() const { return status_; }
    // The cached contents of the places, in place order then cache order;
    // a content whose uniq id is already in the list is left out.
    const std::vector<PlaceContentPtr>& getContentPlaceList() const { return contentPlaceList_; }
    // The places known to have no content, in place order.
    const std::vector<PlacePtr>& getUnresolvedPlace() const { return unresolvedPlace_; }
    // The places given to the resolution, duplicates included.
    const std::vector<PlacePtr>& getAllDetectedPlaces() const { return allDetectedPlaces_; }
    // The provider request of this resolution.
    const std::shared_ptr<FetchData>& getFetchData() const { return fetchData_; }

private:
    const double timeRemainingBeforeCallingProvider_;
    const ProviderStatus status_;
    const std::vector<PlaceContentPtr> contentPlaceList_;
    const std::vector<PlacePtr> unresolvedPlace_;
    const std::vector<PlacePtr> allDetectedPlaces_;
    const std::shared_ptr<FetchData> fetchData_;
};

} // namespace orvane

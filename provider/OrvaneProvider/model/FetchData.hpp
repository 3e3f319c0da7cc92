#pragma once

#include "OrvaneCommon/Place.hpp"
#include "OrvaneProvider/context/model/GlobalContext.hpp"

#include <memory>
#include <string>
#include <vector>

namespace orvane {

// The one provider request that a resolution prepares: its fetch id, the
// places to ask for (none: nothing to fetch) and the resolver's context when
// it was prepared (null in the base resolver's empty result). Immutable.
class FetchData {
public:
    FetchData(std::string id, std::vector<PlacePtr> places, std::shared_ptr<GlobalContext> context)
        : id_(std::move(id)), places_(std::move(places)), context_(std::move(context)) {}

    const std::string& getId() const { return id_; }
    const std::vector<PlacePtr>& getPlaces() const { return places_; }
    const std::shared_ptr<GlobalContext>& getContext() const { return context_; }

private:
    const std::string id_;
    const std::vector<PlacePtr> places_;
    const std::shared_ptr<GlobalContext> context_;
};

} // namespace orvane

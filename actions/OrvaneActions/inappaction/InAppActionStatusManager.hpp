#pragma once

#include "OrvaneActions/inappaction/InAppActionConditionsCache.hpp"
#include "OrvaneActions/inappaction/InAppActionStatusManagerDelegate.hpp"
#include "OrvaneActions/model/PlaceInAppAction.hpp"

#include <memory>

namespace orvane {

// What the host's listener is handed with an in-app action it is offered:
// actionIsDone() reports that the user has finished with it. Callable from
// any thread, also from inside the offer.
class InAppActionStatusManager final : public InAppActionStatusManagerDelegate {
public:
    InAppActionStatusManager(std::shared_ptr<InAppActionConditionsCache> cache, std::shared_ptr<PlaceInAppAction> place)
        : place(std::move(place)), cache(std::move(cache)) {}

    // The place's stored state becomes done when it is inProgress; in every
    // other case (another status, no stored state) nothing happens.
    void actionIsDone() override {
        if (cache) cache->finishAction(place);
    }

    const std::shared_ptr<PlaceInAppAction> place;
    const std::shared_ptr<InAppActionConditionsCache> cache;
};

} // namespace orvane

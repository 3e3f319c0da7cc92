#pragma once

#include "OrvaneCommon/Place.hpp"
#include "OrvaneProvider/Receiver.hpp"
#include "OrvaneProvider/context/model/GlobalContext.hpp"

#include <memory>
#include <string>
#include <vector>

namespace orvane {

// The host's source of place contents.
class Provider {
public:
    virtual ~Provider() = default;
    // Asks for the contents of `places` (never empty). Called from the
    // resolver's queue work: return promptly and answer later, on any thread,
    // through `receiver` (receiveUpdate or receiveError). An answer given from
    // inside this call is applied at once (the queue lets its own work back
    // in), before fetchContent returns.
    virtual void fetchContent(const std::string& fetchId, const std::vector<PlacePtr>& places,
                              const std::shared_ptr<GlobalContext>& context,
                              const std::shared_ptr<Receiver>& receiver) = 0;
};

} // namespace orvane

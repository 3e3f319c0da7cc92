#pragma once

#include <memory>
#include <string>

namespace orvane {

// The content resolved for a place (implemented by the host's content model).
class PlaceContent {
public:
    virtual ~PlaceContent() = default;
    // The id of the place this content belongs to.
    virtual std::string getPlaceId() const = 0;
    // The content's own id (a campaign content id).
    virtual std::string getUniqId() const = 0;
    // A copy of the content, or nullptr when it cannot be copied.
    virtual std::shared_ptr<PlaceContent> duplicate() const = 0;
    // A short text for logs.
    virtual std::string description() const { return getUniqId(); }
};

using PlaceContentPtr = std::shared_ptr<PlaceContent>;

} // namespace orvane

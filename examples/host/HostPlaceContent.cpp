#include "host/HostPlaceContent.hpp"

namespace host {

HostPlaceContent::HostPlaceContent(std::string id, std::string placeId, std::string title,
                                   std::optional<std::string> message, std::optional<std::string> url)
    : id_(std::move(id)),
      placeId_(std::move(placeId)),
      title_(std::move(title)),
      message_(std::move(message)),
      url_(std::move(url)),
      description_(id_ + " \"" + title_ + "\"") {}

std::shared_ptr<orvane::PlaceContent> HostPlaceContent::duplicate() const {
    return std::make_shared<HostPlaceContent>(id_, placeId_, title_, message_, url_);
}

std::string HostPlaceContent::description() const {
    return description_;
}

} // namespace host

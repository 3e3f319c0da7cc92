#pragma once

#include "OrvaneCommon/PlaceContent.hpp"

#include <memory>
#include <optional>
#include <string>

namespace host {

// The host application's content model: what its back end attaches to a
// place (a campaign message with a title, a text and a link). Immutable;
// may be read from any thread.
class HostPlaceContent final : public orvane::PlaceContent {
public:
    HostPlaceContent(std::string id, std::string placeId, std::string title, std::optional<std::string> message,
                     std::optional<std::string> url);

    std::string getPlaceId() const override { return placeId_; }
    std::string getUniqId() const override { return id_; }
    // A copy with the same values.
    std::shared_ptr<orvane::PlaceContent> duplicate() const override;
    // The id and the quoted title.
    std::string description() const override;
    // The same, without a copy.
    const std::string& describedAs() const { return description_; }

    const std::string& title() const { return title_; }
    const std::optional<std::string>& message() const { return message_; }
    const std::optional<std::string>& url() const { return url_; }

private:
    const std::string id_;
    const std::string placeId_;
    const std::string title_;
    const std::optional<std::string> message_;
    const std::optional<std::string> url_;
    // Written once: the account shows it at every hand-out.
    const std::string description_;
};

} // namespace host

#pragma once

#include "VayloConnection/Technology.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vaylo {

// The access through which a content was reached: its id and name, the
// address it leads to and the technology that detected it. Immutable.
class Access {
public:
    Access(std::string id, std::string name, std::optional<std::string> url = std::nullopt,
           std::shared_ptr<const Technology> technology = nullptr)
        : id(std::move(id)), name(std::move(name)), url_(std::move(url)), technology_(std::move(technology)) {}

    // The address the access leads to; none when it has none.
    const std::optional<std::string>& getUrl() const { return url_; }
    // The detecting technology; null when none.
    const std::shared_ptr<const Technology>& getTechnology() const { return technology_; }

    const std::string id;
    const std::string name;

private:
    const std::optional<std::string> url_;
    const std::shared_ptr<const Technology> technology_;
};

} // namespace vaylo

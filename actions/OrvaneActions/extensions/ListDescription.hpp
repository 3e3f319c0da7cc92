#pragma once

#include "OrvaneCommon/PlaceContent.hpp"

#include <concepts>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

// The one-line text of a list in trace lines.

// Texts, each quoted, with '"' and '\' escaped by a backslash:
// ["a", "say \"hi\""]; an empty list is [].
std::string listDescription(const std::vector<std::string>& texts);

// Contents by their description(): [d1, d2]; a null entry reads null; an
// empty list is [].
template <typename Content>
    requires std::derived_from<Content, PlaceContent> std::string listDescription(
        const std::vector<std::shared_ptr<Content>>& contents) {
        std::string text = "[";
        for (std::size_t i = 0; i < contents.size(); ++i) {
            if (i > 0) text += ", ";
            text += contents[i] ? contents[i]->description() : std::string("null");
        }
        return text + "]";
    }

} // namespace orvane

/*
 * Builds the bracketed, comma-separated log texts for place, content and id lists, through one
 * shared joiner that each list type calls with its own way of writing an element.
 */
#include "OrvaneDetection/LogText.hpp"

namespace orvane {
namespace {

// The separator goes before every item but the first. An empty list gives "[]", one item gives
// "[a]", and two give "[a, b]".
template <typename T, typename F>
std::string joined(const std::vector<T>& items, F&& text) {
    std::string result = "[";
    bool first = true;
    for (const auto& item : items) {
        if (!first) result += ", ";
        first = false;
        result += text(item);
    }
    result += "]";
    return result;
}

} // namespace

std::string LogText::places(const std::vector<PlacePtr>& places) {
    return joined(places, [](const PlacePtr& place) { return place ? place->description() : std::string("nil"); });
}

std::string LogText::contents(const std::vector<PlaceContentPtr>& contents) {
    return joined(contents,
                  [](const PlaceContentPtr& content) { return content ? content->description() : std::string("nil"); });
}

std::string LogText::ids(const std::vector<std::string>& ids) {
    // Each id is wrapped in double quotes as it stands, with nothing inside it escaped.
    return joined(ids, [](const std::string& id) { return "\"" + id + "\""; });
}

} // namespace orvane

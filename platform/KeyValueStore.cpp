/*
 * Holds the default warning sink and the refusal rule that each store's set() applies before it
 * stores anything.
 */
#include "platform/KeyValueStore.hpp"

#include "platform/Text.hpp"

#include <cstdio>

namespace platform {

void warnOnStandardError(const std::string& message) {
    std::fprintf(stderr, "WARNING platform/KeyValueStore - %s\n", message.c_str());
}

std::string refusalOf(const std::string& key, const KeyValue& value) {
    static constexpr const char* rule = "valid UTF-8 with no NUL character; the old value is kept";
    // The key is checked first: a bad key gives the key message whatever the value holds.
    if (!isStorableText(key)) return "refused the key \"" + printableText(key) + "\": a key must be " + rule;
    bool storable = true;
    // Only a text and a list of texts are checked; Booleans, numbers, bytes and an empty list
    // always pass.
    if (const auto* text = std::get_if<std::string>(&value)) storable = isStorableText(*text);
    if (const auto* texts = std::get_if<std::vector<std::string>>(&value)) {
        for (const auto& text : *texts) storable = storable && isStorableText(text);
    }
    // An empty answer means the entry may be stored; callers test for emptiness.
    if (storable) return {};
    return "refused the value of \"" + printableText(key) + "\": a text must be " + rule;
}

} // namespace platform

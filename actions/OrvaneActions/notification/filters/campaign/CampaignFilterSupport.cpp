/*
 * Helpers for the campaign filters. They read a campaign's stored filter state from a database
 * row, keeping a per-thread cache of parsed texts, and tell a failed read from a missing row. They
 * also write value maps as indented JSON, read numbers from maps with 0 as fallback, do saturating
 * 64-bit arithmetic and describe objects for log lines. In the JSON writer, appendValue switches
 * on each value's kind, calling appendEntries for maps and itself for list items, with the depth
 * carried down for indentation. A non-finite number fails the whole write, and prettyJson then
 * returns no text.
 */
#include "OrvaneActions/notification/filters/campaign/CampaignFilterSupport.hpp"

#include "OrvaneActions/extensions/StringJson.hpp"
#include "OrvaneActions/model/db/CampaignDatabaseHolder.hpp"
#include "OrvaneCommon/NumberUtils.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvane::campaignfilters {

namespace {

bool needsEscape(char c) {
    // The cast makes bytes from 0x80 up compare as large, so multi-byte characters pass unescaped;
    // only the quote, backslash and bytes below 0x20 are escaped.
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

// Copies each run of plain characters in one append and escapes one character at a time; e.g. a"b
// becomes "a\"b" with the outer quotes.
void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    while (!text.empty()) {
        // The characters written as they are, at once.
        std::size_t plain = 0;
        while (plain < text.size() && !needsEscape(text[plain])) ++plain;
        out.append(text.data(), plain);
        text.remove_prefix(plain);
        if (text.empty()) break;
        const char c = text.front();
        text.remove_prefix(1);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: { // the other control characters
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        }
        }
    }
    out += '"';
}

// Declared ahead because appendEntries, defined before it, calls it for each value.
bool appendValue(std::string& out, const JsonValue& value, int depth);

void indent(std::string& out, int depth) {
    // Two spaces per level of depth.
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// An entry of a map, or the entry a pointer shows.
template <typename Entry>
const Entry& entryOf(const Entry& entry) {
    return entry;
}
template <typename Entry>
const Entry& entryOf(const Entry* entry) {
    return *entry;
}

// The entries of a map (or pointers to them), in key order, at `depth`.
template <typename Entries>
bool appendEntries(std::string& out, const Entries& entries, int depth) {
    // An empty map is written as "{", an empty line and "}" indented to its own depth, e.g. at
    // depth 1 "{\n\n  }".
    if (entries.empty()) {
        out += "{\n\n";
        indent(out, depth);
        out += '}';
        return true;
    }
    out += "{\n";
    bool first = true;
    for (const auto& item : entries) {
        // The same binding serves map pairs and the pairs behind pointers that prettyJson passes.
        const auto& [key, value] = entryOf(item);
        if (!first) out += ",\n";
        first = false;
        indent(out, depth + 1);
        appendQuoted(out, key);
        out += " : ";
        // A failure stops at once and leaves `out` partly written; callers drop it.
        if (!appendValue(out, value, depth + 1)) return false;
    }
    out += '\n';
    indent(out, depth);
    out += '}';
    return true;
}

bool appendMap(std::string& out, const ValueMap& values, int depth) {
    return appendEntries(out, values, depth);
}

bool appendValue(std::string& out, const JsonValue& value, int depth) {
    switch (value.kind()) {
    case JsonValue::Kind::integer: out += std::to_string(*value.asInteger()); return true;
    case JsonValue::Kind::real:
    case JsonValue::Kind::number: {
        // When the value converts to an integer it is written as that integer, without a fraction.
        if (const auto whole = value.asInteger()) {
            out += std::to_string(*whole);
            return true;
        }
        // A value without a double becomes NaN, so it fails the finite check just as infinities
        // do.
        const double real = value.asDouble().value_or(std::numeric_limits<double>::quiet_NaN());
        if (!std::isfinite(real)) return false;
        out += NumberUtils::doubleText(real);
        return true;
    }
    case JsonValue::Kind::boolean: out += *value.asBool() ? "true" : "false"; return true;
    case JsonValue::Kind::text: appendQuoted(out, *value.asText()); return true;
    case JsonValue::Kind::map: return appendMap(out, *value.asMap(), depth);
    case JsonValue::Kind::list: {
        const auto& list = *value.asList();
        out += "[\n";
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i > 0) out += ",\n";
            indent(out, depth + 1);
            if (!appendValue(out, list[i], depth + 1)) return false;
        }
        out += '\n';
        indent(out, depth);
        out += ']';
        return true;
    }
    }
    // A kind not listed above makes the write fail.
    return false;
}

} // namespace

std::shared_ptr<const ValueMap> storedState(const ValueMap& row) {
    const auto values = row.find(CampaignDatabaseHolder::filterValuesColumn);
    const std::string* text = values == row.end() ? nullptr : values->second.asText();
    // A row without the column, or with a value that is not text, has no state.
    if (!text) return nullptr;
    // A decision and the record after it read the same text: the maps of the
    // last texts read are kept (per thread; texts that are no object are read
    // again each time, so that their line is written each time).
    static constexpr std::size_t kKeptStates = 1024;
    thread_local std::unordered_map<std::string, std::shared_ptr<const ValueMap>> read;
    // The whole text is the key, so any change of text is parsed anew; thread_local means no
    // locking is needed.
    if (const auto found = read.find(*text); found != read.end()) return found->second;
    auto parsed = toJson(*text);
    if (!parsed) return nullptr;
    // The map is const and shared, so the cached and returned pointers reach one map that none of
    // their holders can change.
    auto state = std::make_shared<const ValueMap>(std::move(*parsed));
    // At 1024 texts all are dropped before adding the new one, which bounds memory without
    // tracking the age of each entry.
    if (read.size() >= kKeptStates) read.clear();
    read.emplace(*text, state);
    return state;
}

std::shared_ptr<const ValueMap> readRow(CampaignDatabaseHolder& holder, const Campaign& campaign,
                                        const char* filterName, RowRead& read) {
    bool failed = false;
    auto row = holder.getCampaignRowByIdAndFilterName(campaign.getId(), filterName, &failed);
    // A failed read is reported as failed even if a row came back; otherwise a row is found and a
    // null is missing.
    read = failed ? RowRead::failed : row ? RowRead::found : RowRead::missing;
    return row;
}

std::vector<std::string> unreadableRow(const Campaign& campaign, const char* filterName) {
    // The pieces of the log line for a campaign whose stored capping failed to read.
    return {"Can't create notification b/c the capping of campaign ", campaign.getId(), " for filter ", filterName,
            " cannot be read"};
}

std::optional<std::string> prettyJson(const ValueMap& values) {
    std::string out;
    if (!appendMap(out, values, 0)) return std::nullopt;
    return out;
}

std::optional<std::string> prettyJson(std::initializer_list<std::pair<std::string_view, JsonValue>> entries) {
    // As the map of these entries would hold them: in key order, the first
    // of equal keys.
    std::vector<const std::pair<std::string_view, JsonValue>*> sorted;
    sorted.reserve(entries.size());
    for (const auto& entry : entries) sorted.push_back(&entry);
    // The stable sort keeps input order among equal keys, so unique keeps the first; e.g. b:1,
    // a:2, b:3 is written as a:2, b:1.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    sorted.erase(
        std::unique(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first == b->first; }),
        sorted.end());
    std::string out;
    // A rough size guess to spare reallocations; the text may still grow past it.
    out.reserve(64 + 48 * entries.size());
    if (!appendEntries(out, sorted, 0)) return std::nullopt;
    return out;
}

std::int64_t wholeOrZero(const ValueMap& values, const char* key) {
    const auto found = values.find(key);
    if (found == values.end()) return 0;
    // A value that is not an integer also gives 0.
    return found->second.asInteger().value_or(0);
}

double finiteOrZero(const ValueMap& values, const char* key) {
    const auto found = values.find(key);
    if (found == values.end()) return 0;
    const auto real = found->second.asDouble();
    // Missing, non-numeric, NaN and infinite values all give 0.
    return real && std::isfinite(*real) ? *real : 0;
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // Overflow can only go the way b pushes; e.g. max + 1 gives max and min + (-1) gives min.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t saturatingSubtract(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    // Subtracting a negative can only overflow upward; e.g. max - (-1) gives max and min - 1 gives
    // min.
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::string describe(const PlaceNotification& placeNotification) {
    return placeNotification.description();
}

std::string describe(const Campaign& campaign) {
    return "Campaign(id: " + campaign.getId() + ", filters: " + describe(campaign.getFilters()) + ")";
}

std::string describe(const ValueMap& values) {
    // Each value is tried as integer, real, text and then boolean. Maps and lists show as "...",
    // and text is not escaped. E.g. a:1 and b:"x" give ["a": 1, "b": "x"].
    std::string out = "[";
    bool first = true;
    for (const auto& [key, value] : values) {
        if (!first) out += ", ";
        first = false;
        out += '"' + key + "\": ";
        if (const auto whole = value.asInteger()) {
            out += std::to_string(*whole);
        } else if (const auto real = value.asDouble()) {
            out += NumberUtils::doubleText(*real);
        } else if (const auto* text = value.asText()) {
            out += '"' + *text + '"';
        } else if (const auto flag = value.asBool()) {
            out += *flag ? "true" : "false";
        } else {
            out += "...";
        }
    }
    return out + "]";
}

} // namespace orvane::campaignfilters

#pragma once

#include "OrvaneActions/extensions/JsonValue.hpp"
#include "OrvaneActions/model/PlaceNotification.hpp"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {
class CampaignDatabaseHolder;
}

namespace orvane::campaignfilters {

// The JSON text of `values`, indented over several lines. None when a number
// is not finite (JSON has no form for it).
std::optional<std::string> prettyJson(const ValueMap& values);
// The same text for the map these entries would make (keys in order; of
// equal keys the first), without building it.
std::optional<std::string> prettyJson(std::initializer_list<std::pair<std::string_view, JsonValue>> entries);

// The filter state a campaign row holds: its "filter_values" column read as a
// JSON object, shared with later reads of the same text. Null when the
// column is missing or not a text, or its text is not a JSON object (toJson's
// rule, with its line for text that is no JSON).
std::shared_ptr<const ValueMap> storedState(const ValueMap& row);

// What a filter found when it read its row of the capping store.
enum class RowRead { found, missing, failed };

// The row of `campaign` for filter `filterName` in `holder` (null when there
// is none or it cannot be read), and what the read found.
std::shared_ptr<const ValueMap> readRow(CampaignDatabaseHolder& holder, const Campaign& campaign,
                                        const char* filterName, RowRead& read);

// The error line of a decision that refuses a notification because the row
// of its campaign could not be read (an error, not "no row": a cap that
// cannot be read cannot be honoured), naming the campaign and the filter.
std::vector<std::string> unreadableRow(const Campaign& campaign, const char* filterName);

// The entry `key` of `values` as a whole number; 0 when it is missing or does
// not read as a 64-bit integer (fractions, texts, NaN, infinities, values out
// of range).
std::int64_t wholeOrZero(const ValueMap& values, const char* key);

// The entry `key` as a finite double; 0 when it is missing, not a number or
// not finite.
double finiteOrZero(const ValueMap& values, const char* key);

// a + b and a - b, held at the ends of the 64-bit range instead of overflowing.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);
std::int64_t saturatingSubtract(std::int64_t a, std::int64_t b);

// The text form of a place notification (its own description(), as the
// chain writes it), of a campaign and of a filter map, used in messages.
std::string describe(const PlaceNotification& placeNotification);
std::string describe(const Campaign& campaign);
std::string describe(const ValueMap& values);

} // namespace orvane::campaignfilters

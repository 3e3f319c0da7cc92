#include "OrvaneActions/extensions/StringJson.hpp"

#include "OrvaneCommon/InputText.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <iostream>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

namespace {

// Builds the value map straight from the parser's events, with the rules of a
// parsed document read member by member: a repeated key keeps its last value,
// null members and elements are left out, unsigned numbers beyond the signed
// range become doubles.
class MapBuilder {
public:
    using json = nlohmann::json;

    bool null() { return put(std::nullopt); }
    bool boolean(bool value) { return put(JsonValue::boolean(value)); }
    bool number_integer(json::number_integer_t value) { return put(JsonValue::number(std::int64_t{value})); }
    bool number_unsigned(json::number_unsigned_t value) {
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return put(JsonValue::number(static_cast<std::int64_t>(value)));
        }
        return put(JsonValue::number(static_cast<double>(value)));
    }
    bool number_float(json::number_float_t value, const json::string_t& /*text*/) {
        return put(JsonValue::number(static_cast<double>(value)));
    }
    bool string(json::string_t& value) { return put(JsonValue::text(std::move(value))); }
    bool binary(json::binary_t& /*value*/) { return put(std::nullopt); }
    bool start_object(std::size_t /*size*/) {
        frames_.push_back(Frame{true, {}, {}, {}});
        return true;
    }
    bool key(json::string_t& name) {
        frames_.back().key = std::move(name);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t /*size*/) {
        frames_.push_back(Frame{false, {}, {}, {}});
        return true;
    }
    bool end_array() { return close(); }
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/, const nlohmann::detail::exception& error) {
        error_ = error.what();
        return false;
    }

    const std::optional<std::string>& error() const { return error_; }
    // The top-level value, when it was an object.
    std::optional<ValueMap> takeMap() { return std::move(result_); }

private:
    struct Frame {
        bool object;
        ValueMap map;
        ValueList list;
        std::string key;
    };

    // A value, none for null, goes to the open container, or is the top level.
    bool put(std::optional<JsonValue> value) {
        if (frames_.empty()) return true; // a top-level scalar: not an object
        auto& frame = frames_.back();
        if (frame.object) {
            if (value) {
                frame.map.insert_or_assign(frame.key, std::move(*value));
            } else {
                frame.map.erase(frame.key);
            }
        } else if (value) {
            frame.list.push_back(std::move(*value));
        }
        return true;
    }

    bool close() {
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        if (frames_.empty()) {
            if (frame.object) result_ = std::move(frame.map);
            return true;
        }
        return put(frame.object ? JsonValue::map(std::move(frame.map)) : JsonValue::list(std::move(frame.list)));
    }

    std::vector<Frame> frames_;
    std::optional<ValueMap> result_;
    std::optional<std::string> error_;
};

// The parser's error text, whose "last read: '...'" holds the last bytes it
// read as they came (invalid UTF-8, controls, a long text), with those bytes
// quoted bounded and flat: the rest is the parser's own words.
std::string withLastReadQuoted(std::string_view error) {
    static constexpr std::string_view kLastRead = "last read: '";
    const std::size_t read = error.find(kLastRead);
    if (read == std::string_view::npos) return std::string(error);
    const std::size_t from = read + kLastRead.size();
    // The bytes end at the last quote: before the "; expected ..." that may
    // follow, or at the end.
    std::size_t to = error.rfind("'; expected ");
    if (to == std::string_view::npos || to < from) to = error.ends_with('\'') ? error.size() - 1 : error.size();
    std::string quoted(error.substr(0, read));
    quoted += "last read: ";
    quoted += InputText::quote(error.substr(from, to - from));
    if (to < error.size()) quoted += error.substr(to + 1);
    return quoted;
}

void printFailedToLoad(std::string_view error) {
    std::cout << "Failed to load: " << withLastReadQuoted(error) << std::endl;
}

} // namespace

std::optional<ValueMap> toJson(std::string_view text) {
    MapBuilder builder;
    try {
        if (!nlohmann::json::sax_parse(text, &builder)) {
            printFailedToLoad(builder.error().value_or(""));
            return std::nullopt;
        }
    } catch (const std::exception& error) {
        printFailedToLoad(error.what());
        return std::nullopt;
    }
    return builder.takeMap();
}

} // namespace orvane

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class JsonValue;

// A map from text to JSON value: a campaign's filter map, the parameters of a
// filter setting, the result of toJson().
using ValueMap = std::map<std::string, JsonValue>;
// A list of JSON values.
using ValueList = std::vector<JsonValue>;

// One JSON value: a 64-bit integer, a double, a Boolean, a text, a value map
// or a list. Numbers come in two readings:
// - integer() and real() keep their kind: an integer does not read as a
//   double, nor a double as an integer (settings read by the object rule);
// - number() is a number as the platform's JSON parser and dictionaries give
//   it: it reads as a double and, when whole and within the 64-bit range, as
//   an integer (so 60000.0 reads as 60000); NaN, infinities and values out of
//   range never read as an integer.
// A text never reads as a number. Values are immutable; copies share their
// map or list.
class JsonValue {
public:
    enum class Kind { integer, real, number, boolean, text, map, list };

    static JsonValue integer(std::int64_t value);
    static JsonValue real(double value);
    static JsonValue number(double value);
    // An integer that the platform keeps exactly; reads as a double too.
    static JsonValue number(std::int64_t value);
    static JsonValue boolean(bool value);
    static JsonValue text(std::string value);
    static JsonValue map(ValueMap value);
    static JsonValue list(ValueList value);

    Kind kind() const { return kind_; }

    // The value as an integer, a double or a Boolean; none when it does not
    // read as one.
    std::optional<std::int64_t> asInteger() const;
    std::optional<double> asDouble() const;
    std::optional<bool> asBool() const;
    // The text, map or list; null when the value is not one.
    const std::string* asText() const;
    const ValueMap* asMap() const;
    const ValueList* asList() const;

    // Same kind and same content.
    bool operator==(const JsonValue& other) const;

private:
    explicit JsonValue(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::int64_t integer_ = 0;                // integer, and number when exact
    double real_ = 0;                         // real, and number
    bool exactInteger_ = false;               // number: built from an integer
    bool boolean_ = false;                    // boolean
    std::shared_ptr<const std::string> text_; // text
    std::shared_ptr<const ValueMap> map_;     // map
    std::shared_ptr<const ValueList> list_;   // list
};

} // namespace orvane

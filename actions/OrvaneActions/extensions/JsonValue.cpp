/*
 * Each factory sets the kind and only the fields that kind reads. The text, map and list factories
 * wrap their value in a shared const pointer, so copies share it. The accessors answer that
 * pointer's raw address, which is null for every other kind because those pointers stay empty.
 * number(int64) fills both integer_ and real_, so asInteger answers the exact integer and asDouble
 * its double with no conversion at read time. Equality checks the kind first, then compares the
 * fields that kind uses.
 */
#include "OrvaneActions/extensions/JsonValue.hpp"

#include "OrvaneCommon/NumberUtils.hpp"

#include <cmath>
#include <utility>

namespace orvane {

JsonValue JsonValue::integer(std::int64_t value) {
    JsonValue v(Kind::integer);
    v.integer_ = value;
    return v;
}

JsonValue JsonValue::real(double value) {
    JsonValue v(Kind::real);
    v.real_ = value;
    return v;
}

JsonValue JsonValue::number(double value) {
    JsonValue v(Kind::number);
    v.real_ = value;
    return v;
}

JsonValue JsonValue::number(std::int64_t value) {
    JsonValue v(Kind::number);
    v.integer_ = value;
    v.real_ = static_cast<double>(value);
    v.exactInteger_ = true;
    return v;
}

JsonValue JsonValue::boolean(bool value) {
    JsonValue v(Kind::boolean);
    v.boolean_ = value;
    return v;
}

JsonValue JsonValue::text(std::string value) {
    JsonValue v(Kind::text);
    v.text_ = std::make_shared<const std::string>(std::move(value));
    return v;
}

JsonValue JsonValue::map(ValueMap value) {
    JsonValue v(Kind::map);
    v.map_ = std::make_shared<const ValueMap>(std::move(value));
    return v;
}

JsonValue JsonValue::list(ValueList value) {
    JsonValue v(Kind::list);
    v.list_ = std::make_shared<const ValueList>(std::move(value));
    return v;
}

std::optional<std::int64_t> JsonValue::asInteger() const {
    if (kind_ == Kind::integer) return integer_;
    if (kind_ != Kind::number) return std::nullopt;
    if (exactInteger_) return integer_;
    // Whole and within range only: the check refuses NaN and infinities
    // before any conversion.
    if (std::trunc(real_) != real_) return std::nullopt;
    return NumberUtils::truncatedInt64(real_);
}

std::optional<double> JsonValue::asDouble() const {
    if (kind_ == Kind::real || kind_ == Kind::number) return real_;
    return std::nullopt;
}

std::optional<bool> JsonValue::asBool() const {
    if (kind_ == Kind::boolean) return boolean_;
    return std::nullopt;
}

const std::string* JsonValue::asText() const {
    return text_.get();
}

const ValueMap* JsonValue::asMap() const {
    return map_.get();
}

const ValueList* JsonValue::asList() const {
    return list_.get();
}

bool JsonValue::operator==(const JsonValue& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
    case Kind::integer: return integer_ == other.integer_;
    case Kind::real: return real_ == other.real_;
    case Kind::number:
        // Two numbers built from integers compare exactly, so 9007199254740993 and
        // 9007199254740992 differ even though both become the same double. Otherwise their doubles
        // compare, so number(3) equals number(3.0).
        if (exactInteger_ && other.exactInteger_) return integer_ == other.integer_;
        return real_ == other.real_;
    case Kind::boolean: return boolean_ == other.boolean_;
    case Kind::text: return *text_ == *other.text_;
    case Kind::map: return *map_ == *other.map_;
    case Kind::list: return *list_ == *other.list_;
    }
    return false;
}

} // namespace orvane

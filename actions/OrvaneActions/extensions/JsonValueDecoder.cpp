/*
 * mapOf and listOf walk a parsed nlohmann tree depth first and call each other for nested objects
 * and arrays, which is why listOf is declared ahead. Object members try wholeNumber before any
 * other test, so whole numbers become integer values. Array elements skip that test, so every
 * number there becomes a real. Members or elements of a kind that no branch names are dropped.
 * decodeMap and decodeList only check the top-level type and fill the error text when it is wrong;
 * otherwise they hand the tree to the walkers.
 */
#include "OrvaneActions/extensions/JsonValueDecoder.hpp"

#include "OrvaneCommon/NumberUtils.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace orvane {

namespace {

// A JSON number as a 64-bit integer when it is whole and in range.
std::optional<std::int64_t> wholeNumber(const nlohmann::json& value) {
    // nlohmann reports unsigned numbers as integers too, so they are excluded here and
    // range-checked below.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        // 18446744073709551615 exceeds the signed maximum and answers none, so mapOf then stores
        // it as a real.
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_float()) {
        const double real = value.get<double>();
        // 3.0 is whole and becomes the integer 3. 3.5 truncates to 3.0, differs, and answers none,
        // so mapOf stores it as a real.
        if (std::trunc(real) != real) return std::nullopt;
        return NumberUtils::truncatedInt64(real);
    }
    return std::nullopt;
}

ValueList listOf(const nlohmann::json& array);

ValueMap mapOf(const nlohmann::json& object) {
    ValueMap map;
    for (const auto& [name, member] : object.items()) {
        if (const auto whole = wholeNumber(member)) {
            map.insert_or_assign(name, JsonValue::integer(*whole));
        } else if (member.is_string()) {
            map.insert_or_assign(name, JsonValue::text(member.get<std::string>()));
        } else if (member.is_boolean()) {
            map.insert_or_assign(name, JsonValue::boolean(member.get<bool>()));
        } else if (member.is_number()) {
            map.insert_or_assign(name, JsonValue::real(member.get<double>()));
        } else if (member.is_object()) {
            map.insert_or_assign(name, JsonValue::map(mapOf(member)));
        } else if (member.is_array()) {
            map.insert_or_assign(name, JsonValue::list(listOf(member)));
        } else if (member.is_null()) {
            map.insert_or_assign(name, JsonValue::boolean(true));
        }
    }
    return map;
}

ValueList listOf(const nlohmann::json& array) {
    ValueList list;
    for (const auto& element : array) {
        if (element.is_boolean()) {
            list.push_back(JsonValue::boolean(element.get<bool>()));
        } else if (element.is_number()) {
            list.push_back(JsonValue::real(element.get<double>()));
        } else if (element.is_string()) {
            list.push_back(JsonValue::text(element.get<std::string>()));
        } else if (element.is_object()) {
            list.push_back(JsonValue::map(mapOf(element)));
        } else if (element.is_array()) {
            list.push_back(JsonValue::list(listOf(element)));
        }
    }
    return list;
}

} // namespace

std::optional<ValueMap> JsonValueDecoder::decodeMap(const nlohmann::json& object, std::string* error) {
    if (!object.is_object()) {
        // type_name gives the found kind's name; for an array the text reads "expected an object,
        // found array".
        if (error) *error = std::string("expected an object, found ") + object.type_name();
        return std::nullopt;
    }
    return mapOf(object);
}

std::optional<ValueList> JsonValueDecoder::decodeList(const nlohmann::json& array, std::string* error) {
    if (!array.is_array()) {
        if (error) *error = std::string("expected an array, found ") + array.type_name();
        return std::nullopt;
    }
    return listOf(array);
}

} // namespace orvane

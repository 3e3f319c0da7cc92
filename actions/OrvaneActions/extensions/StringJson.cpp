#include "OrvaneActions/extensions/StringJson.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <iostream>
#include <limits>

namespace orvane {

namespace {

std::optional<JsonValue> platformValue(const nlohmann::json& value);

ValueMap platformMap(const nlohmann::json& object) {
    ValueMap map;
    for (const auto& [name, member] : object.items()) {
        if (auto converted = platformValue(member)) map.insert_or_assign(name, std::move(*converted));
    }
    return map;
}

std::optional<JsonValue> platformValue(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::number_integer: return JsonValue::number(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return JsonValue::number(static_cast<std::int64_t>(unsignedValue));
        }
        return JsonValue::number(static_cast<double>(unsignedValue));
    }
    case nlohmann::json::value_t::number_float: return JsonValue::number(value.get<double>());
    case nlohmann::json::value_t::boolean: return JsonValue::boolean(value.get<bool>());
    case nlohmann::json::value_t::string: return JsonValue::text(value.get<std::string>());
    case nlohmann::json::value_t::object: return JsonValue::map(platformMap(value));
    case nlohmann::json::value_t::array: {
        ValueList list;
        for (const auto& element : value) {
            if (auto converted = platformValue(element)) list.push_back(std::move(*converted));
        }
        return JsonValue::list(std::move(list));
    }
    default: return std::nullopt;
    }
}

} // namespace

std::optional<ValueMap> toJson(std::string_view text) {
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(text);
    } catch (const std::exception& error) {
        std::cout << "Failed to load: " << error.what() << std::endl;
        return std::nullopt;
    }
    if (!parsed.is_object()) return std::nullopt;
    return platformMap(parsed);
}

} // namespace orvane

/*
 * Builds filter settings entries from JSON objects. It also takes them back out of the std::any
 * that updateParameters receives, and formats the warning line for a setting of the wrong kind.
 */
#include "OrvaneActions/notification/filters/NotificationFilterParameters.hpp"

#include "OrvaneActions/extensions/JsonValueDecoder.hpp"

#include <nlohmann/json.hpp>

#include <utility>

namespace orvane {

NotificationFilterParameters::NotificationFilterParameters(std::string filterName, ValueMap filterParameters)
    : filterName_(std::move(filterName)), filterParameters_(std::move(filterParameters)) {}

std::shared_ptr<NotificationFilterParameters> NotificationFilterParameters::fromJson(const nlohmann::json& object,
                                                                                     std::string* error) {
    // Writes the reason only when the caller gave an error slot, and always yields null, so each
    // check below fails in one statement.
    auto fail = [&](const std::string& reason) -> std::shared_ptr<NotificationFilterParameters> {
        if (error) *error = reason;
        return nullptr;
    };
    // Checks run in order: object, "name" present, "name" a string, "parameters" present. The
    // first failure is reported; for example {"name": 3} gives "\"name\" is not a string but
    // number".
    if (!object.is_object()) return fail(std::string("expected an object, found ") + object.type_name());
    const auto name = object.find("name");
    if (name == object.end()) return fail("missing member \"name\"");
    if (!name->is_string()) return fail(std::string("\"name\" is not a string but ") + name->type_name());
    const auto parameters = object.find("parameters");
    if (parameters == object.end()) return fail("missing member \"parameters\"");
    std::string reason;
    // Checking the kind of "parameters" is left to the decoder. Its reason is prefixed with the
    // member name.
    auto map = JsonValueDecoder::decodeMap(*parameters, &reason);
    if (!map) return fail("\"parameters\": " + reason);
    // Reached only after every check, so the entry returned has both fields set.
    return std::make_shared<NotificationFilterParameters>(name->get<std::string>(), std::move(*map));
}

std::shared_ptr<const NotificationFilterParameters> NotificationFilterParameters::fromAny(const std::any& parameters) {
    // std::any_cast on a pointer yields null on a type mismatch instead of throwing. Both the
    // mutable and const holder types are tried; a held null pointer comes back as null.
    if (const auto* held = std::any_cast<std::shared_ptr<NotificationFilterParameters>>(&parameters)) return *held;
    if (const auto* held = std::any_cast<std::shared_ptr<const NotificationFilterParameters>>(&parameters)) {
        return *held;
    }
    return nullptr;
}

std::vector<std::string> NotificationFilterParameters::wrongKind(const std::string& filterName,
                                                                 const std::string& setting, const char* expected) {
    // For example, wrongKind("x", "limit", "a whole number") reads: Filter x: the setting "limit"
    // is not a whole number; the filter keeps its value.
    return {"Filter ", filterName, ": the setting \"", setting, "\" is not ", expected, "; the filter keeps its value"};
}

} // namespace orvane

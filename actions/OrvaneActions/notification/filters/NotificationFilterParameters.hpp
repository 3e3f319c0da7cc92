#pragma once

#include "OrvaneActions/extensions/JsonValue.hpp"

#include <nlohmann/json_fwd.hpp>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

// The settings of one notification filter: the filter's name and its
// parameters. A chain hands the whole object to the stock filter of that name.
class NotificationFilterParameters {
public:
    // Both fields absent.
    NotificationFilterParameters() = default;
    NotificationFilterParameters(std::string filterName, ValueMap filterParameters);

    // Reads one settings object: "name" (a string) and "parameters" (an
    // object, read by JsonValueDecoder's object rule); other members are
    // ignored. Null, with `error` set when given, when "name" is missing or
    // not a string, or "parameters" is missing or not an object.
    static std::shared_ptr<NotificationFilterParameters> fromJson(const nlohmann::json& object,
                                                                  std::string* error = nullptr);

    // The entry that a filter's updateParameters() is given: a non-null
    // std::shared_ptr<NotificationFilterParameters> (or to const) held by
    // `parameters`. Null for anything else, without a trace: a filter ignores
    // settings of another kind silently.
    static std::shared_ptr<const NotificationFilterParameters> fromAny(const std::any& parameters);

    // The warning line of a setting whose value is not of the kind the filter
    // reads (`expected`, e.g. "a whole number"): it names the filter and the
    // setting, and says that the filter keeps its value.
    static std::vector<std::string> wrongKind(const std::string& filterName, const std::string& setting,
                                              const char* expected);

    const std::optional<std::string>& getFilterName() const { return filterName_; }
    void setFilterName(std::optional<std::string> filterName) { filterName_ = std::move(filterName); }
    const std::optional<ValueMap>& getFilterParameters() const { return filterParameters_; }
    void setFilterParameters(std::optional<ValueMap> filterParameters) {
        filterParameters_ = std::move(filterParameters);
    }

private:
    std::optional<std::string> filterName_;
    std::optional<ValueMap> filterParameters_;
};

} // namespace orvane

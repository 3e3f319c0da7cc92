/*
 * Reads typed values from the bundle's property list, held as a JSON object. load asks FileUtils
 * for the dictionary and falls back to an empty object; the constructor also replaces any
 * non-object, so find can always search by key. Each reader looks the key up and returns the value
 * when its type fits. Otherwise it logs one warning through warnType and answers none.
 */
#include "OrvaneBeaconDetection/parameterupdater/ParameterPropertyList.hpp"

#include "OrvaneCommon/FileUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"

#include <limits>
#include <utility>

namespace orvane {
namespace {

constexpr const char* kLogSource = "beacondetection/OrvaneBeaconDetection/parameterupdater/ParameterPropertyList";

} // namespace

ParameterPropertyList ParameterPropertyList::load() {
    auto dictionary = FileUtils::loadPlist(kBundle);
    return ParameterPropertyList(dictionary ? std::move(*dictionary) : nlohmann::json::object());
}

ParameterPropertyList::ParameterPropertyList(nlohmann::json dictionary) : dictionary_(std::move(dictionary)) {
    if (!dictionary_.is_object()) dictionary_ = nlohmann::json::object();
}

const nlohmann::json* ParameterPropertyList::find(const std::string& key) const {
    auto it = dictionary_.find(key);
    // The pointer points into dictionary_, so it stays valid only while this object lives
    // unchanged.
    return it == dictionary_.end() ? nullptr : &*it;
}

void ParameterPropertyList::warnType(const std::string& key, const char* expected, const char* function,
                                     int line) const {
    GlobalLogger::shared().warning(
        [&] {
            return LogItems{"beacon detection property list: \"" + key + "\" is not " + expected +
                            " - the default value is used"};
        },
        kLogSource, function, line);
}

std::optional<std::vector<std::string>> ParameterPropertyList::stringList(const std::string& key) const {
    const auto* value = find(key);
    if (!value) return std::nullopt;
    if (value->is_array()) {
        std::vector<std::string> strings;
        bool allStrings = true;
        for (const auto& element : *value) {
            // One non-string element rejects the whole list. For example, ["a", 1] gives none and
            // a warning. An empty array passes and gives an empty list.
            if (!element.is_string()) {
                allStrings = false;
                break;
            }
            strings.push_back(element.get<std::string>());
        }
        if (allStrings) return strings;
    }
    warnType(key, "a list of strings", "stringList(_:)", __LINE__);
    return std::nullopt;
}

std::optional<std::int64_t> ParameterPropertyList::integer(const std::string& key) const {
    const auto* value = find(key);
    if (!value) return std::nullopt;
    // Unsigned values above the int64 maximum, such as 2^63, fall through to the warning instead
    // of wrapping to a negative.
    if (value->is_number_unsigned()) {
        auto number = value->get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(number);
        }
    } else if (value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    warnType(key, "an integer", "integer(_:)", __LINE__);
    return std::nullopt;
}

std::optional<double> ParameterPropertyList::real(const std::string& key) const {
    const auto* value = find(key);
    if (!value) return std::nullopt;
    // is_number also holds for integers, so an integer 5 is read as 5.0.
    if (value->is_number()) return value->get<double>();
    warnType(key, "a number", "real(_:)", __LINE__);
    return std::nullopt;
}

std::optional<bool> ParameterPropertyList::boolean(const std::string& key) const {
    const auto* value = find(key);
    if (!value) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>();
    warnType(key, "a Boolean", "boolean(_:)", __LINE__);
    return std::nullopt;
}

} // namespace orvane

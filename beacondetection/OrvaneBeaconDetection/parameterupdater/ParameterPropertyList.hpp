#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// The beacon detection settings shipped in the library's bundle
// ("OrvaneBeaconDetection"): the dictionary of its property list, read
// through FileUtils::loadPlist. The parameter classes read from it the values
// their constructors were not given.
//
// A missing or unreadable property list reads as an empty dictionary. Each
// reader answers none when the key is absent, and none with one warning when
// the value has another type (an integer key takes only an integer; a real
// key takes a real or an integer; a list of strings only strings); the caller
// then uses its fallback value. Never fails. Thread-safe as a value.
class ParameterPropertyList {
public:
    static constexpr const char* kBundle = "OrvaneBeaconDetection";

    // Loads the bundle's property list now.
    static ParameterPropertyList load();

    explicit ParameterPropertyList(nlohmann::json dictionary);

    std::optional<std::vector<std::string>> stringList(const std::string& key) const;
    std::optional<std::int64_t> integer(const std::string& key) const;
    std::optional<double> real(const std::string& key) const;
    std::optional<bool> boolean(const std::string& key) const;

private:
    const nlohmann::json* find(const std::string& key) const;
    void warnType(const std::string& key, const char* expected, const char* function, int line) const;

    nlohmann::json dictionary_;
};

} // namespace orvane

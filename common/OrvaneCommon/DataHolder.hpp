#pragma once

#include "OrvaneCommon/GenericHolder.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// A key-value holder: typed values and codable objects, committed by apply().
// A missing key answers the type's default (false, 0, 0.0) for scalars and
// none for texts, lists and codable objects. Thread-safe.
class DataHolder : public GenericHolder {
public:
    virtual bool contains(const std::string& key) const = 0;
    virtual void remove(const std::string& key) = 0;

    virtual void putBoolean(const std::string& key, bool value) = 0;
    virtual bool getBoolean(const std::string& key) const = 0;
    virtual void putInt(const std::string& key, std::int64_t value) = 0;
    virtual std::int64_t getInt(const std::string& key) const = 0;
    virtual void putDouble(const std::string& key, double value) = 0;
    virtual double getDouble(const std::string& key) const = 0;
    virtual void putString(const std::string& key, const std::string& value) = 0;
    virtual std::optional<std::string> getString(const std::string& key) const = 0;
    virtual void putStringArray(const std::string& key, const std::vector<std::string>& value) = 0;
    virtual std::optional<std::vector<std::string>> getStringArray(const std::string& key) const = 0;

    // Codable objects are kept as their JSON encoding.
    virtual void saveCodableJson(const std::string& key, const nlohmann::json& value) = 0;
    // The stored JSON, or none when nothing (or something unreadable) is stored.
    virtual std::optional<nlohmann::json> loadCodableJson(const std::string& key) const = 0;

    // Saves any type that nlohmann::json can encode (to_json). A value whose
    // encoding fails is not stored (one error is logged); what was stored
    // before stays.
    template <typename T>
    void saveCodableObject(const std::string& key, const T& value) {
        nlohmann::json json;
        try {
            json = value;
        } catch (const std::exception& e) {
            logEncodingFailure(key, e.what());
            return;
        }
        saveCodableJson(key, json);
    }

    // Loads a type that nlohmann::json can decode (from_json); none when
    // nothing is stored or the stored value does not decode as T.
    template <typename T>
    std::optional<T> loadCodableObject(const std::string& key) const {
        auto json = loadCodableJson(key);
        if (!json) return std::nullopt;
        try {
            return json->template get<T>();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

private:
    static void logEncodingFailure(const std::string& key, const char* what);
};

} // namespace orvane

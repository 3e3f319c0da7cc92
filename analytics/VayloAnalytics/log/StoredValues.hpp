#pragma once

#include "platform/KeyValueStore.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vaylo {

// Typed reads of a key-value store as the device-status generators make them:
// a missing key, or a value of another type, reads as false, 0 or none.
class StoredValues {
public:
    static bool boolean(const platform::KeyValueStore& store, const std::string& key) {
        const auto value = store.get(key);
        const bool* held = value ? std::get_if<bool>(&*value) : nullptr;
        return held != nullptr && *held;
    }
    static std::int64_t integer(const platform::KeyValueStore& store, const std::string& key) {
        const auto value = store.get(key);
        const std::int64_t* held = value ? std::get_if<std::int64_t>(&*value) : nullptr;
        return held != nullptr ? *held : 0;
    }
    static std::optional<std::string> string(const platform::KeyValueStore& store, const std::string& key) {
        auto value = store.get(key);
        std::string* held = value ? std::get_if<std::string>(&*value) : nullptr;
        if (held == nullptr) return std::nullopt;
        return std::move(*held);
    }
};

} // namespace vaylo

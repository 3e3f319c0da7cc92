#pragma once

#include "platform/KeyValueStore.hpp"

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

// One node of a property list, as a plain value tree: a Boolean, an integer,
// a real, a text, data, a date, an array or a dictionary. Read and written by
// PropertyListCodec; each user converts it to its own types.
// A plain value: copyable, comparable. Thread-safe as any value.
struct PropertyList {
    // A point in time, in seconds since 1970-01-01 UTC.
    struct Date {
        double secondsSince1970 = 0.0;
        friend bool operator==(const Date&, const Date&) = default;
    };
    using Array = std::vector<PropertyList>;
    // Keys in the order of the file (or of the writer); a key appears once.
    using Dictionary = std::vector<std::pair<std::string, PropertyList>>;
    using Value = std::variant<bool, std::int64_t, double, std::string, Bytes, Date, Array, Dictionary>;

    // An empty dictionary.
    PropertyList() : value(Dictionary{}) {}
    // A node holding `v`: a bool is a Boolean, any other integer an integer,
    // a text literal a text.
    template <typename T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, PropertyList> && std::is_constructible_v<Value, T&&>)
    PropertyList(T&& v) : value(std::forward<T>(v)) {}

    friend bool operator==(const PropertyList&, const PropertyList&) = default;

    Value value;
};

} // namespace platform

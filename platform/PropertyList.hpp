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
// a real, a text, data, a date, a keyed-archive identifier, an array or a
// dictionary. Read and written by PropertyListCodec; each user converts it to
// its own types. Every node of a binary list is held exactly as the file
// holds it, so a tree read and written again is the same list.
// A plain value: copyable, comparable. Thread-safe as any value.
struct PropertyList {
    // Seconds from 1970-01-01 to 2001-01-01 UTC, the reference of dates.
    static constexpr double kSecondsFrom1970To2001 = 978307200.0;

    // A point in time, held as a property list holds it: seconds since
    // 2001-01-01 UTC.
    struct Date {
        double secondsSince2001 = 0.0;

        static Date fromSecondsSince1970(double seconds) { return Date{seconds - kSecondsFrom1970To2001}; }
        double secondsSince1970() const { return secondsSince2001 + kSecondsFrom1970To2001; }
        friend bool operator==(const Date&, const Date&) = default;
    };
    // An object reference of a keyed archive (a UID).
    struct Uid {
        std::uint64_t value = 0;
        friend bool operator==(const Uid&, const Uid&) = default;
    };
    using Array = std::vector<PropertyList>;
    // Keys in the order of the file (or of the writer); a key appears once.
    using Dictionary = std::vector<std::pair<std::string, PropertyList>>;
    using Value = std::variant<bool, std::int64_t, double, std::string, Bytes, Date, Uid, Array, Dictionary>;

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

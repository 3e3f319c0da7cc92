#pragma once

#include "platform/PropertyList.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The kit's one reader and writer of property lists (XML and binary), through
// libplist. Every call into libplist is made here, so what libplist cannot
// take is checked in this one place.
//
// Integers are kept as their 64-bit pattern: a negative integer comes back as
// it was written. A keyed-archive identifier (UID) reads as an integer.
// Dates keep whole microseconds in a binary list and whole seconds in an XML
// one; a date less than a second before 2001-01-01 reads back after it (the
// sign of its fraction is lost in libplist). Texts and keys end at their
// first NUL character on the way through libplist.
//
// Thread-safe: every operation may be called from any thread.
class PropertyListCodec {
public:
    PropertyListCodec() = delete;

    // The deepest nesting decode() walks: the root is at depth 0 and a node
    // deeper than this fails the whole decode.
    static constexpr int kMaxDepth = 64;

    // The tree of `data`, an XML or binary property list. None when `data` is
    // empty, larger than libplist reads (4 GiB - 1), not a property list,
    // holds a node of a kind PropertyList has no place for, or nests deeper
    // than kMaxDepth.
    static std::optional<PropertyList> decode(std::string_view data);

    // The binary (or XML) property list of `list`. None when libplist
    // answers nothing, or a date lies outside what a property list holds
    // (about 1933 to 2069) or is not finite.
    static std::optional<std::string> encodeBinary(const PropertyList& list);
    static std::optional<std::string> encodeXml(const PropertyList& list);
};

} // namespace platform

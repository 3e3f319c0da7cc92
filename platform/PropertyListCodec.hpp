#pragma once

#include "platform/PropertyList.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The kit's one reader and writer of property lists.
//
// Binary lists ("bplist00") are read and written here, byte for byte, so a
// list read and written again keeps every node exactly (dates to the last
// bit, identifiers as identifiers). XML lists are read and written through
// libplist: everything libplist could choke on (a NUL character, a character
// reference to nothing, nesting it would recurse through) is refused before
// it is handed over, and no libplist call that can assert is made.
//
// Texts and keys: the kit holds valid UTF-8 with no NUL character only (see
// isStorableText). On reading, an entry whose key or text is not such a text
// is left out (the dictionary entry or array item that holds it; when the
// root itself is such a text, the list cannot be read). Encoding refuses a
// tree holding one, so nothing is ever written changed.
//
// Integers are kept as their 64-bit pattern: a negative integer comes back as
// it was written; a 16-byte integer of a binary list reads when it fits 64
// bits (unsigned values from 2^63 read as their negative pattern). Dates keep
// whole seconds in an XML list.
//
// Thread-safe: every operation may be called from any thread.
class PropertyListCodec {
public:
    PropertyListCodec() = delete;

    // The deepest nesting decode() walks: the root is at depth 0 and a node
    // deeper than this fails the whole decode.
    static constexpr int kMaxDepth = 64;

    // The tree of `data`, an XML or binary property list. None when `data` is
    // empty, larger than 4 GiB - 1, not a property list, holds a node of a
    // kind PropertyList has no place for (null, fill, sets, integers beyond
    // 64 bits), nests deeper than kMaxDepth, or (binary) refers in a loop or
    // expands beyond what its size allows (shared objects are copied, up to
    // about eight times the size of `data`). When `dropped` is given, the
    // path of each entry left out for its text is appended to it, printable
    // and short: "name", "outer.inner", "list[2]".
    static std::optional<PropertyList> decode(std::string_view data, std::vector<std::string>* dropped = nullptr);

    // The binary property list of `list`. None when a key or text is not a
    // storable text.
    static std::optional<std::string> encodeBinary(const PropertyList& list);
    // The XML property list of `list`. None as for encodeBinary, and when a
    // date lies outside what libplist holds (about 1933 to 2069) or libplist
    // answers nothing.
    static std::optional<std::string> encodeXml(const PropertyList& list);
};

} // namespace platform

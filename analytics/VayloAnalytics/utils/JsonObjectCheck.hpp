#pragma once

#include <string_view>

namespace vaylo {

// Tells whether a text is exactly one JSON object (RFC 8259: whitespace
// around it allowed, nothing else), so that it can be joined into a larger
// JSON text as it is. Strict as the kit's JSON reader is: strings are valid
// UTF-8 (no overlong forms, no encoded surrogates), escapes are the eight
// single ones and \uXXXX with surrogates in pairs, no control character,
// numbers in JSON's form that a double holds (one past the largest double,
// which would read as infinity, is refused; one too small reads as zero and
// passes); no comment, no byte-order mark. Nesting has no limit, as the
// reader has none (the check keeps its own stack, never the thread's).
//
// Runs in one pass, without building a document: a record's text is read
// once before each upload. Thread-safe.
class JsonObjectCheck {
public:
    static bool isOneObject(std::string_view text);
};

} // namespace vaylo

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace orvane {

// One value handed to SQLite: NULL (std::monostate, the default), a 64-bit
// integer, a double or a UTF-8 text. Values reach a statement only through
// sqlite3_bind_*, never through its text.
//
// Built from a literal: SQLiteValue{} is NULL, 42 an integer, 1.5 a double,
// "text" or std::string a text.
using SQLiteValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// The same, for one call that binds it and is done with it before it
// returns: a text is a view of the caller's characters, bound without a copy.
using SQLiteArgument = std::variant<std::monostate, std::int64_t, double, std::string_view>;

} // namespace orvane

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// How the account writes counts of things. Stateless; thread-safe.
class Wording {
public:
    // "1 place", "0 places", "2 places": the count and `one` for 1, `one` and
    // "s" otherwise.
    static std::string counted(std::int64_t count, std::string_view one);
    // The same with a plural of its own: "1 batch", "3 batches".
    static std::string counted(std::int64_t count, std::string_view one, std::string_view many);
};

} // namespace host

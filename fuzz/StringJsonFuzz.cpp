// Reads the input as the JSON text of a stored filter state (the capping
// store's rows), as the campaign filters do: a value map or none.

#include "OrvaneActions/extensions/StringJson.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto map = orvane::toJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (map) {
        // Read every member back, as a filter reads its counters.
        for (const auto& [key, value] : *map) static_cast<void>(value.asInteger());
    }
    return 0;
}

// Stores the input as a text in a key-value store and reads it back as JSON
// through a data holder, as the kit reads the codable values it saved.

#include "OrvaneCommon/DataHolderUserDefaults.hpp"
#include "platform/MemoryKeyValueStores.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto store = std::make_shared<platform::MemoryKeyValueStore>();
    static orvane::DataHolderUserDefaults holder(store);
    const std::string key = "codable";
    store->set(key, std::string(reinterpret_cast<const char*>(data), size));
    holder.loadCodableJson(key);
    return 0;
}

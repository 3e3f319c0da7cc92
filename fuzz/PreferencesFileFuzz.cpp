// Feeds bytes to the key-value store as the content of its file: what the
// Linux store reads at every start of the application.
#include "platform/linux/PlistKeyValueStore.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t warned = 0;
    auto store = platform::linuxos::PlistKeyValueStore::fromFileContent(
        std::string_view(reinterpret_cast<const char*>(data), size),
        [&warned](const std::string& message) { warned += message.size(); });
    for (const auto& key : store->keys()) {
        (void)store->get(key);
        // What was read can be stored again unchanged.
        if (auto value = store->get(key); value && !store->set(key, *value)) __builtin_trap();
    }
    return 0;
}

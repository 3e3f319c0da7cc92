// Parses the input as an example-host scenario. A catalogue named by a
// relative path is looked for in an empty temporary folder, so it is never
// found there.

#include "host/ScenarioLoader.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace {

// An empty folder made at start-up and removed at exit.
struct EmptyFolder {
    EmptyFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("ScenarioLoaderFuzz: cannot make a temporary folder");
            std::abort();
        }
        path = pattern;
    }
    ~EmptyFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

const EmptyFolder& baseFolder() {
    static const EmptyFolder folder;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    baseFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    host::ScenarioLoader::parse(text, "fuzz.json", baseFolder().path);
    return 0;
}

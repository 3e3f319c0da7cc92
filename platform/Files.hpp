#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The application's folders. Each answer exists when it is returned (created
// on demand), except bundle folders, which are read-only and may be missing.
class Files {
public:
    virtual ~Files() = default;
    virtual std::filesystem::path applicationSupportDirectory() const = 0;
    virtual std::filesystem::path temporaryDirectory() const = 0;
    // The resource folder of the bundle named `bundle` (a library of the kit,
    // such as "OrvaneBeaconDetection", or "main" for the application).
    virtual std::filesystem::path bundleResourceDirectory(const std::string& bundle) const = 0;
};

} // namespace platform

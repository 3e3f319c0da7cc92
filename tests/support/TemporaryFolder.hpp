#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// A new folder under the system's temporary folder, named `prefix` plus six
// random characters, removed with everything in it when the object goes.
// path() is empty when the folder could not be made.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace testsupport

/*
 * Makes a unique folder with mkdtemp, which fills in the XXXXXX in place, and removes it
 * recursively on destruction, ignoring errors.
 */
#include "support/TemporaryFolder.hpp"

#include <cstdlib>
#include <system_error>

namespace testsupport {

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace testsupport

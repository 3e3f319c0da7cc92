#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

// Replaces `file` by `size` bytes at `data` through a temporary file (mode
// 0600) in the same folder, flushed, then renamed over it, so a crash never
// leaves half a file. Creates the folder when missing. Answers an empty text
// on success, else what failed (the old file is then untouched).
// Thread-safe for distinct files.
std::string writeFileAtomically(const std::filesystem::path& file, const char* data, std::size_t size);

// The text of an errno value.
std::string errnoText(int error);

} // namespace platform

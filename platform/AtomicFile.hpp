#pragma once

#include "platform/FileStatus.hpp"

#include <cstddef>
#include <filesystem>

namespace platform {

class Files;

// Replaces `file` by the `size` bytes at `data`, through the steps of
// `files`, so that a crash or a power cut leaves the old file or the new one,
// never a torn one:
//   1. createFolder: the folder of `file`, when missing;
//   2. removeStaleTemporaryFiles: temporaries of `file` that a dead writer left;
//   3. createTemporaryFile: "." + name + "." + six random characters beside
//      `file`, mode 0600, held until step 7;
//   4. write, sync, close;
//   5. rename over `file`;
//   6. syncFolder, so that the rename survives a power cut.
// Answers success, or the failed step:
//  - up to rename: the old file is untouched and the temporary file removed
//    (if removing it fails too, the next write of `file` removes it);
//  - syncFolder: the new content is in place, but a power cut may still bring
//    the old one back; writing again makes it durable.
// Thread-safe for distinct files; two writers of one file race as whole files.
// REQUIRES: `file` names a file inside a folder (it has a file name).
FileStatus writeFileAtomically(Files& files, const std::filesystem::path& file, const char* data, std::size_t size);

} // namespace platform

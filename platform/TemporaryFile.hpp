#pragma once

#include "platform/FileStatus.hpp"

#include <cstddef>
#include <filesystem>

namespace platform {

// A temporary file open for writing, made by Files::createTemporaryFile.
//
// While this object lives, its writer is live: the file is held so that
// Files::removeStaleTemporaryFiles of any writer, in any process, leaves it
// alone. Destroying the object closes the file if needed and lets it go; the
// file itself stays where it is (rename or remove it first).
//
// Not thread-safe: one writer uses it.
class TemporaryFile {
public:
    virtual ~TemporaryFile() = default;

    // Where the file is (in the folder it was created in).
    virtual const std::filesystem::path& path() const = 0;
    // Appends the `size` bytes at `data`. On failure (FileStep::write) some of
    // them may have been written. REQUIRES: not closed.
    virtual FileStatus write(const char* data, std::size_t size) = 0;
    // Makes what was written durable: it survives a power cut from now on
    // (FileStep::sync). REQUIRES: not closed.
    virtual FileStatus sync() = 0;
    // Closes the file (FileStep::close). It is closed even when this fails;
    // a second call answers success. The file stays held until destruction.
    virtual FileStatus close() = 0;
};

} // namespace platform

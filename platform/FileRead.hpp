#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

// What readRegularFile answers.
struct FileRead {
    enum class Outcome {
        read,    // `content` holds the whole file
        missing, // nothing at that path (or a file where a folder of it should be)
        refused, // not a regular file, too large, or unreadable: `reason` says which
    };
    Outcome outcome = Outcome::missing;
    std::string content;
    // "is a folder, not a regular file", "is larger than 16777216 bytes",
    // "cannot be read: Permission denied"; empty unless refused.
    std::string reason;

    bool ok() const { return outcome == Outcome::read; }
};

// The kit's one reader of whole files that outside hands may have placed or
// replaced: the key-value store's file, bundle property lists, the kit's own
// saved files, a host's scenario.
//
// The file is opened without blocking (a FIFO with no writer is refused, not
// waited for) and checked on the open descriptor: a regular file, or a link
// to one, is read; a folder, FIFO, socket or device (a link to /dev/zero) is
// refused. At most `maxSize` + 1 bytes are read, so an endless or growing
// file costs no more than the cap: a file larger than `maxSize` is refused.
// Never throws. Thread-safe.
FileRead readRegularFile(const std::filesystem::path& path, std::size_t maxSize);

} // namespace platform

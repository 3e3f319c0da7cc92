#pragma once

#include <optional>
#include <string>

namespace platform {

// The steps of a durable file write, as platform::Files offers them, and the
// other operations of Files that can fail.
enum class FileStep {
    createFolder, // Files::createFolder
    create,       // Files::createTemporaryFile
    write,        // TemporaryFile::write
    sync,         // TemporaryFile::sync (the file's content)
    close,        // TemporaryFile::close
    rename,       // Files::rename
    syncFolder,   // Files::syncFolder (the folder's names)
    remove,       // Files::remove
    // Not steps of a durable write: the other things Files makes.
    createTemporaryFolder, // Files::createTemporaryFolder
    createNewFile,         // Files::createNewFile
};

// What a step does, as a verb phrase: "create the folder", "rename the file".
const char* describe(FileStep step);

// What a file step answers: success, or the step that failed and why.
// Errors are values: nothing in the file layer throws.
class [[nodiscard]] FileStatus {
public:
    // Success.
    FileStatus() = default;
    // A failure of `step`; `reason` says why ("No space left on device").
    FileStatus(FileStep step, std::string reason) : step_(step), reason_(std::move(reason)) {}

    bool ok() const { return !step_.has_value(); }
    // The step that failed. REQUIRES: !ok().
    FileStep step() const { return *step_; }
    const std::string& reason() const { return reason_; }
    // "cannot <step>: <reason>", or an empty text on success.
    std::string message() const;

private:
    std::optional<FileStep> step_;
    std::string reason_;
};

} // namespace platform

#pragma once

#include "platform/FileStatus.hpp"
#include "platform/TemporaryFile.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace platform {

// The application's folders, and the steps of a durable file write.
//
// Folders: each answer exists when it is returned (created on demand), except
// bundle folders, which are read-only and may be missing.
//
// Steps: every file the kit writes is written by platform::writeFileAtomically
// (platform/AtomicFile.hpp) through the steps below, so that one routine runs
// on every backend and a simulated Files can fail or interrupt any step. Each
// step answers a FileStatus naming itself on failure; none throws. A step that
// fails has changed nothing, unless it says otherwise.
//
// Threads: every operation may be called from any thread; steps on distinct
// files do not interfere. Two writers of one file race as whole files.
class Files {
public:
    virtual ~Files() = default;
    virtual std::filesystem::path applicationSupportDirectory() const = 0;
    virtual std::filesystem::path temporaryDirectory() const = 0;
    // The resource folder of the bundle named `bundle` (a library of the kit,
    // such as "OrvaneBeaconDetection", or "main" for the application).
    virtual std::filesystem::path bundleResourceDirectory(const std::string& bundle) const = 0;

    // Creates `folder` and its missing parents (FileStep::createFolder).
    // Success when it exists already.
    virtual FileStatus createFolder(const std::filesystem::path& folder) = 0;

    // Creates a new empty file named `prefix` followed by six random letters
    // or digits in `folder`, mode 0600, open for writing, and sets `file` to
    // it (FileStep::create; `file` is reset on failure). The file is held
    // while `file` lives (see TemporaryFile).
    // REQUIRES: `folder` exists; `prefix` is not empty and holds no '/'.
    virtual FileStatus createTemporaryFile(const std::filesystem::path& folder, const std::string& prefix,
                                           std::unique_ptr<TemporaryFile>& file) = 0;

    // Removes from `folder` the regular files named `prefix` followed by six
    // letters or digits that no live TemporaryFile holds: what a writer that
    // died left behind. Answers how many were removed; a file that cannot be
    // removed is left for the next call. Never touches a held file.
    virtual std::size_t removeStaleTemporaryFiles(const std::filesystem::path& folder, const std::string& prefix) = 0;

    // Renames `from` to `to`, replacing a file at `to` in one step: a reader
    // sees the old file or the new one (FileStep::rename). The new name is
    // durable only after syncFolder of its folder: a power cut before that
    // may bring the old file back.
    // REQUIRES: both lie in the same folder.
    virtual FileStatus rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;

    // Makes the names of `folder` durable: renames and removals in it survive
    // a power cut from now on (FileStep::syncFolder).
    virtual FileStatus syncFolder(const std::filesystem::path& folder) = 0;

    // Removes the file at `file` (FileStep::remove). Success when there is
    // none. Like rename, durable after syncFolder.
    virtual FileStatus remove(const std::filesystem::path& file) = 0;

    // Creates a new folder, empty and private (mode 0700), with a name no
    // other folder had: `prefix` followed by six random letters or digits,
    // under temporaryDirectory() (mkdtemp). Sets `folder` to its path
    // (FileStep::createTemporaryFolder; `folder` is cleared on failure).
    // Nothing removes it but the caller.
    // REQUIRES: `prefix` holds no '/'.
    virtual FileStatus createTemporaryFolder(const std::string& prefix, std::filesystem::path& folder) = 0;

    // Creates the file `file`, which must not exist yet under any form (a
    // link there, even a dangling one, fails too: O_CREAT | O_EXCL |
    // O_NOFOLLOW), mode 0600, writes `bytes` to it and closes it
    // (FileStep::createNewFile). Not synced: for files that need not outlive
    // a power cut (temporaries handed to another component). On failure a
    // file this call created is removed again; an existing file is left
    // untouched.
    // REQUIRES: the folder of `file` exists.
    virtual FileStatus createNewFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) = 0;

    // The name of the SQLite VFS the kit's databases open with; empty for
    // SQLite's default. Kit code passes it to sqlite3_open_v2.
    virtual std::string sqliteVfsName() const = 0;
};

} // namespace platform

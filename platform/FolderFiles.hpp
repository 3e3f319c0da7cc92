#pragma once

#include "platform/Files.hpp"

#include <map>

namespace platform {

// The application's folders under one root: "Application Support", "tmp" and
// "Bundles/<name>" (unless a bundle is pointed elsewhere). The simulated world
// gives each world its own root; on Linux it is the data folder.
//
// The steps are the POSIX calls: mkstemp (mode 0600), write, fsync, close,
// rename, fsync of the folder, unlink; failures carry strerror's text. A
// TemporaryFile holds an exclusive flock(2) on its file while it lives; the
// sweep of stale temporaries removes only the files it can lock without
// waiting, so it never takes a live writer's file, in this process or another.
// Databases open with SQLite's default VFS.
class FolderFiles final : public Files {
public:
    explicit FolderFiles(std::filesystem::path root);

    std::filesystem::path applicationSupportDirectory() const override;
    std::filesystem::path temporaryDirectory() const override;
    std::filesystem::path bundleResourceDirectory(const std::string& bundle) const override;

    FileStatus createFolder(const std::filesystem::path& folder) override;
    FileStatus createTemporaryFile(const std::filesystem::path& folder, const std::string& prefix,
                                   std::unique_ptr<TemporaryFile>& file) override;
    std::size_t removeStaleTemporaryFiles(const std::filesystem::path& folder, const std::string& prefix) override;
    FileStatus rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    FileStatus syncFolder(const std::filesystem::path& folder) override;
    FileStatus remove(const std::filesystem::path& file) override;
    FileStatus createTemporaryFolder(const std::string& prefix, std::filesystem::path& folder) override;
    FileStatus createNewFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) override;
    std::string sqliteVfsName() const override { return {}; }

    const std::filesystem::path& root() const { return root_; }
    // Points the bundle `bundle` at another folder (a library's shipped resources).
    void setBundleResourceDirectory(const std::string& bundle, std::filesystem::path folder);
    // Points each bundle that the kit's libraries ship (today
    // "OrvaneBeaconDetection") at its folder beside the kit's libraries:
    // <libdir>/../share/orvane/Bundles/<name>, found from the file of the
    // Platform library, in an installed prefix as in the build tree (which
    // lays the bundles out the same way). A bundle with a copy under
    // "Bundles/<name>" of the root keeps it. Does nothing when the folder
    // cannot be found.
    void useShippedBundleResources();

private:
    std::filesystem::path root_;
    std::map<std::string, std::filesystem::path> bundles_;
};

} // namespace platform

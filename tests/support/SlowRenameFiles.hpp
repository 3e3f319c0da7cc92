/*
 * Wraps a FolderFiles and passes every call through unchanged except rename, which first sets an
 * atomic flag, sleeps for the pause and may log the rename, so a test can act while a rename is
 * pending. waitForRename() polls that flag from another thread; the flag is never reset, so after
 * the first rename it returns at once.
 */
#pragma once

#include "platform/FolderFiles.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

// FolderFiles whose rename says that it began, then waits `pause` before it
// renames: the window in which a write is under way, widened. Given a
// `renames` file, each rename also appends "<process id> <file name>" to it:
// which process wrote which store.
class SlowRenameFiles final : public platform::Files {
public:
    // An empty `renames` turns the log off; `pause` applies to every rename.
    SlowRenameFiles(const std::filesystem::path& root, std::chrono::milliseconds pause,
                    std::filesystem::path renames = {})
        : folder_(root), pause_(pause), renames_(std::move(renames)) {}

    // Waits until a rename began.
    void waitForRename() {
        while (!renaming_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::filesystem::path applicationSupportDirectory() const override { return folder_.applicationSupportDirectory(); }
    std::filesystem::path temporaryDirectory() const override { return folder_.temporaryDirectory(); }
    std::filesystem::path bundleResourceDirectory(const std::string& bundle) const override {
        return folder_.bundleResourceDirectory(bundle);
    }
    platform::FileStatus createFolder(const std::filesystem::path& folder) override {
        return folder_.createFolder(folder);
    }
    platform::FileStatus createTemporaryFile(const std::filesystem::path& folder, const std::string& prefix,
                                             std::unique_ptr<platform::TemporaryFile>& file) override {
        return folder_.createTemporaryFile(folder, prefix, file);
    }
    std::size_t removeStaleTemporaryFiles(const std::filesystem::path& folder, const std::string& prefix) override {
        return folder_.removeStaleTemporaryFiles(folder, prefix);
    }
    platform::FileStatus rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        // Set before the sleep, so a waiting thread wakes while the real rename has not yet run.
        renaming_.store(true);
        std::this_thread::sleep_for(pause_);
        if (!renames_.empty()) {
            // Example: process 4242 renaming to store.db appends the line "4242 store.db".
            const std::string line = std::to_string(::getpid()) + " " + to.filename().string() + "\n";
            // The file is opened in append mode on each call, so lines from several processes
            // sharing it are added, not overwritten; a failed open only skips the line.
            const int fd = ::open(renames_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (fd >= 0) {
                (void)!::write(fd, line.data(), line.size());
                ::close(fd);
            }
        }
        // The real rename runs only after the pause and the log line, and its status is returned
        // as is.
        return folder_.rename(from, to);
    }
    platform::FileStatus syncFolder(const std::filesystem::path& folder) override { return folder_.syncFolder(folder); }
    platform::FileStatus remove(const std::filesystem::path& file) override { return folder_.remove(file); }
    platform::FileStatus createTemporaryFolder(const std::string& prefix, std::filesystem::path& folder) override {
        return folder_.createTemporaryFolder(prefix, folder);
    }
    platform::FileStatus createNewFile(const std::filesystem::path& file,
                                       std::span<const std::uint8_t> bytes) override {
        return folder_.createNewFile(file, bytes);
    }
    // Answers an empty name instead of forwarding to the folder.
    std::string sqliteVfsName() const override { return {}; }

private:
    platform::FolderFiles folder_;
    const std::chrono::milliseconds pause_;
    const std::filesystem::path renames_;
    std::atomic<bool> renaming_{false};
};

} // namespace testsupport

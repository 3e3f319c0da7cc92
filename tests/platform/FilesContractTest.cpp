// The contract of platform::Files' write steps and of writeFileAtomically,
// run on each implementation: the real one and the simulated world's.
#include "platform/AtomicFile.hpp"
#include "platform/FolderFiles.hpp"
#include "platform/sim/SimFiles.hpp"
#include "support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using platform::Files;
using platform::FileStep;
using platform::TemporaryFile;
using platform::writeFileAtomically;

// A named factory that builds a Files implementation rooted at the test's temporary folder.
struct Implementation {
    const char* name;
    std::function<std::shared_ptr<Files>(const fs::path& root)> make;
};

// Googletest prints the parameter with this, so failures name the implementation.
void PrintTo(const Implementation& implementation, std::ostream* out) {
    *out << implementation.name;
}

// Sorted so tests can compare a folder's whole listing exactly, which catches leftover
// temporaries.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whether some open file description other than the writer's holds `path`.
bool isHeld(const fs::path& path) {
    // flock locks belong to an open file description, so this fresh open is refused the lock only
    // while some other description holds it. A missing file, or any other flock error, reads as
    // not held.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

class FilesContractTest : public ::testing::TestWithParam<Implementation> {
protected:
    void SetUp() override {
        root_ = temporary_.path();
        ASSERT_FALSE(root_.empty());
        // Two levels below the root and not created here, so writes must create the folders
        // themselves.
        folder_ = root_ / "data" / "nested";
        files_ = GetParam().make(root_);
    }
    // Releases the implementation before the fixture's members, the temporary folder among them,
    // are destroyed.
    void TearDown() override { files_.reset(); }

    platform::FileStatus write(const std::string& name, const std::string& content) {
        // Each helper write goes through the full atomic sequence against folder_.
        return writeFileAtomically(*files_, folder_ / name, content.data(), content.size());
    }

    // Declared first so it exists before SetUp reads its path.
    testsupport::TemporaryFolder temporary_{"orvane-files"};
    fs::path root_;
    fs::path folder_;
    std::shared_ptr<Files> files_;
};

TEST_P(FilesContractTest, AWriteCreatesTheFolderReplacesTheFileAndLeavesOnlyIt) {
    ASSERT_TRUE(write("f", "first").ok());
    ASSERT_TRUE(write("f", "second, longer").ok());
    // Longer, then empty, then shorter content: each replace must leave exactly the new bytes,
    // never a tail of the old.
    ASSERT_TRUE(write("f", "").ok());
    ASSERT_TRUE(write("f", "third").ok());
    EXPECT_EQ(contentOf(folder_ / "f"), "third");
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"f"});
    // Written files are owner read and write only, 0600.
    EXPECT_EQ(fs::status(folder_ / "f").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(files_->remove(folder_ / "f").ok());
    EXPECT_TRUE(files_->remove(folder_ / "f").ok()) << "removing a missing file succeeds";
    EXPECT_TRUE(namesIn(folder_).empty());
}

// A temporary is named with its prefix plus six alphanumerics, is 0600, and keeps its lock from
// creation until its object is destroyed.
TEST_P(FilesContractTest, ATemporaryFileLiesInItsFolderPrivateAndHeldUntilItIsDestroyed) {
    ASSERT_TRUE(files_->createFolder(folder_).ok());
    std::unique_ptr<TemporaryFile> temporary;
    ASSERT_TRUE(files_->createTemporaryFile(folder_, ".f.", temporary).ok());
    ASSERT_NE(temporary, nullptr);
    const fs::path path = temporary->path();
    const std::string name = path.filename().string();
    EXPECT_EQ(path.parent_path(), folder_);
    ASSERT_EQ(name.size(), 9u);
    EXPECT_EQ(name.substr(0, 3), ".f.");
    EXPECT_TRUE(std::all_of(name.begin() + 3, name.end(),
                            [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_TRUE(temporary->write("abc", 3).ok());
    EXPECT_TRUE(temporary->sync().ok());
    EXPECT_TRUE(isHeld(path));
    EXPECT_TRUE(temporary->close().ok());
    EXPECT_TRUE(temporary->close().ok()) << "a second close succeeds";
    // Closing ends writing but not the lock, so a sweep cannot take the file before the rename.
    EXPECT_TRUE(isHeld(path)) << "held from creation through the rename, after close";
    EXPECT_EQ(contentOf(path), "abc");
    temporary.reset();
    EXPECT_FALSE(isHeld(path));
    // The file stays after destruction; only a later sweep removes it.
    EXPECT_TRUE(fs::exists(path)) << "destruction lets the file go but does not remove it";
}

TEST_P(FilesContractTest, TheNextWriteSweepsADeadWritersTemporaryButNotALiveWritersOne) {
    ASSERT_TRUE(files_->createFolder(folder_).ok());
    // A writer that died after writing: its process let the file go.
    fs::path stale;
    {
        // Destroyed without a rename, as when its process dies: the lock goes, the file stays.
        std::unique_ptr<TemporaryFile> dead;
        ASSERT_TRUE(files_->createTemporaryFile(folder_, ".f.", dead).ok());
        ASSERT_TRUE(dead->write("torn", 4).ok());
        stale = dead->path();
    }
    // A writer of the same file still at work.
    std::unique_ptr<TemporaryFile> live;
    ASSERT_TRUE(files_->createTemporaryFile(folder_, ".f.", live).ok());
    ASSERT_TRUE(live->write("live", 4).ok());
    // Names the sweep must not take: another file's temporary, and names that
    // only look alike.
    ASSERT_TRUE(write("g", "g").ok());
    std::unique_ptr<TemporaryFile> otherFile;
    ASSERT_TRUE(files_->createTemporaryFile(folder_, ".g.", otherFile).ok());
    otherFile.reset();
    std::ofstream(folder_ / ".f.bak") << "keep";
    // Look-alikes: ".f.bak" has too few characters after the prefix, and ".f.ab-cde" has six but
    // one is not alphanumeric.
    std::ofstream(folder_ / ".f.ab-cde") << "keep";

    // The sweep before the write takes only ".f." names that fit the pattern and are not held.
    ASSERT_TRUE(write("f", "other writer").ok()); // sweeps, then writes
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live->path()));
    // The other file's temporary survives because only the ".f." prefix was swept.
    EXPECT_EQ(namesIn(folder_).size(), 6u) << "f, g, the live and the other file's temporary, two look-alikes";

    // The live writer finishes undisturbed: the last rename wins.
    ASSERT_TRUE(live->sync().ok());
    ASSERT_TRUE(live->close().ok());
    // The rename replaces the other writer's "f"; the later rename wins.
    ASSERT_TRUE(files_->rename(live->path(), folder_ / "f").ok());
    live.reset();
    ASSERT_TRUE(files_->syncFolder(folder_).ok());
    EXPECT_EQ(contentOf(folder_ / "f"), "live");
    // Nothing is stale under ".f." now; the released ".g." temporary is the one file found under
    // its prefix.
    EXPECT_EQ(files_->removeStaleTemporaryFiles(folder_, ".f."), 0u);
    EXPECT_EQ(files_->removeStaleTemporaryFiles(folder_, ".g."), 1u);
    EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{".f.ab-cde", ".f.bak", "f", "g"}));
}

TEST_P(FilesContractTest, AFailedStepIsNamedAndLeavesTheOldFileAndNoTemporary) {
    ASSERT_TRUE(write("list", "old").ok());
    // A folder in the way: the rename fails.
    fs::create_directories(folder_ / "blocked" / "inside");
    auto status = write("blocked", "new");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.step(), FileStep::rename);
    EXPECT_EQ(status.message().rfind("cannot replace the file: ", 0), 0u) << status.message();
    // The failed write left no temporary behind, and "list" kept its content.
    EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"blocked", "list"}));

    // A file in the way of the folder.
    status = writeFileAtomically(*files_, folder_ / "list" / "child", "x", 1);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.step(), FileStep::createFolder);
    EXPECT_EQ(contentOf(folder_ / "list"), "old");
}

// Each temporary folder is new, sits directly under temporaryDirectory, is named the prefix plus
// six characters, and is private.
TEST_P(FilesContractTest, TemporaryFoldersAreNewPrivateAndUnderTheTemporaryDirectory) {
    fs::path first;
    fs::path second;
    ASSERT_TRUE(files_->createTemporaryFolder("img-", first).ok());
    ASSERT_TRUE(files_->createTemporaryFolder("img-", second).ok());
    EXPECT_NE(first, second);
    for (const fs::path& folder : {first, second}) {
        EXPECT_EQ(folder.parent_path(), files_->temporaryDirectory());
        EXPECT_EQ(folder.filename().string().substr(0, 4), "img-");
        EXPECT_EQ(folder.filename().string().size(), 10u);
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::is_empty(folder));
        // Temporary folders are owner-only, 0700.
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    }
}

TEST_P(FilesContractTest, ANewFileIsWrittenOnlyWhereNothingIsNamedYet) {
    ASSERT_TRUE(files_->createFolder(folder_).ok());
    // Holds a NUL and a 0xFF byte, so the write must be byte for byte, not text.
    const std::vector<std::uint8_t> bytes = {'G', 'I', 'F', 0, 0xFF};
    ASSERT_TRUE(files_->createNewFile(folder_ / "image.gif", bytes).ok());
    EXPECT_EQ(contentOf(folder_ / "image.gif"), std::string("GIF\0\xFF", 5));
    EXPECT_EQ(fs::status(folder_ / "image.gif").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Empty content still creates the file.
    ASSERT_TRUE(files_->createNewFile(folder_ / "empty", {}).ok());
    EXPECT_EQ(contentOf(folder_ / "empty"), "");

    // An existing file, a link to one and a dangling link: refused, untouched.
    std::ofstream(folder_ / "target") << "kept";
    fs::create_symlink(folder_ / "target", folder_ / "link");
    fs::create_symlink(folder_ / "nowhere", folder_ / "dangling");
    // Existing names are refused even when they are links: a dangling link does not let creation
    // go through to its target.
    for (const char* name : {"image.gif", "link", "dangling"}) {
        SCOPED_TRACE(name);
        auto status = files_->createNewFile(folder_ / name, bytes);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.step(), FileStep::createNewFile);
    }
    EXPECT_EQ(contentOf(folder_ / "image.gif"), std::string("GIF\0\xFF", 5));
    EXPECT_EQ(contentOf(folder_ / "target"), "kept");
    EXPECT_FALSE(fs::exists(folder_ / "nowhere"));

    // A missing parent folder is not created here; the failure is named as the createNewFile step.
    auto missingFolder = files_->createNewFile(folder_ / "missing" / "f", bytes);
    ASSERT_FALSE(missingFolder.ok());
    EXPECT_EQ(missingFolder.step(), FileStep::createNewFile);
}

TEST_P(FilesContractTest, DatabasesOpenWithTheDefaultVfs) {
    // An empty name stands for SQLite's default VFS for both implementations.
    EXPECT_EQ(files_->sqliteVfsName(), "");
}

std::shared_ptr<Files> makeFolderFiles(const fs::path& root) {
    return std::make_shared<platform::FolderFiles>(root);
}

std::shared_ptr<Files> makeSimFiles(const fs::path& root) {
    return std::make_shared<platform::sim::SimFiles>(root);
}

// Every contract test runs once per implementation; the lambda names each instance after its
// implementation.
INSTANTIATE_TEST_SUITE_P(Implementations, FilesContractTest,
                         ::testing::Values(Implementation{"FolderFiles", makeFolderFiles},
                                           Implementation{"SimFiles", makeSimFiles}),
                         [](const ::testing::TestParamInfo<Implementation>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

} // namespace ORVANE_UNITY_ID

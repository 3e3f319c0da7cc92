/*
 * Tests a simulated file layer, SimFiles, that sits under writeFileAtomically. It can fail the nth
 * call of a named step once, count every step call, and cut and restore power. SetUp builds a
 * fresh SimFiles over a temporary root for each test, and each test writes to root/data/f, so the
 * write's temporaries are the names in that folder that start with ".f.". The cases check four
 * things: a failed or interrupted atomic write leaves the old or the new content whole; a leftover
 * temporary is swept by the next write; only synced bytes and folder-synced renames or removals
 * survive a power cut; and files written with plain streams are never touched.
 */
#include "platform/AtomicFile.hpp"
#include "platform/sim/SimFiles.hpp"
#include "support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using platform::FileStep;
using platform::TemporaryFile;
using platform::sim::SimFiles;

// Lists only the direct entries of one folder, without recursing, and sorts them so a comparison
// with an expected vector does not depend on directory order.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The file's content, or none when there is no file.
std::optional<std::string> contentOf(const fs::path& path) {
    // Returning nullopt for a missing file keeps "no file" apart from an empty one, which the
    // power-cut cases need when the target never existed.
    if (!fs::exists(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator stop the line from parsing as a function
    // declaration, so the whole file is read as raw bytes.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SimFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = temporary_.path();
        ASSERT_FALSE(root_.empty());
        folder_ = root_ / "data";
        // SimFiles gets only the root; the "data" folder is made later, by the atomic write itself
        // or by an explicit createFolder call.
        files_ = std::make_unique<SimFiles>(root_);
    }
    // Drops the SimFiles at the end of each test, before the temporary folder it works in goes
    // away.
    void TearDown() override { files_.reset(); }

    platform::FileStatus write(const std::string& content) {
        // Passing the SimFiles as the file layer means every step the atomic write takes is
        // counted and can be failed or cut.
        return platform::writeFileAtomically(*files_, target(), content.data(), content.size());
    }
    fs::path target() const { return folder_ / "f"; }
    // The temporary files of the target in the folder.
    std::size_t temporaries() const {
        // A name counts when it starts with ".f."; rfind with position 0 only matches at the
        // front, so it acts as a prefix test.
        auto names = namesIn(folder_);
        return static_cast<std::size_t>(
            std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.rfind(".f.", 0) == 0; }));
    }

    testsupport::TemporaryFolder temporary_{"orvane-simfiles"};
    fs::path root_;
    fs::path folder_;
    std::unique_ptr<SimFiles> files_;
};

// All cases share one fixture, so each starts with the file the previous case left. failNth(step,
// 2) counts calls made after it is set: the "old" write makes the first call of the step and "new"
// makes the second, which fails. For example, if stepCount was 4 before, it reads 6 after the
// failed write. A failure at syncFolder still leaves "new", because the rename has already
// happened by then.
TEST_F(SimFilesTest, TheNthCallOfAStepFailsOnceAndTheWriteKeepsTheOldFile) {
    struct Case {
        FileStep step;
        const char* content; // what the file holds after the failed write
    };
    const Case cases[] = {
        {FileStep::createFolder, "old"},
        {FileStep::create, "old"},
        {FileStep::write, "old"},
        {FileStep::sync, "old"},
        {FileStep::close, "old"},
        {FileStep::rename, "old"},
        // The rename happened; only its durability is in doubt.
        {FileStep::syncFolder, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::describe(c.step));
        const std::size_t before = files_->stepCount(c.step);
        files_->failNth(c.step, 2);
        ASSERT_TRUE(write("old").ok());
        auto status = write("new");
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.step(), c.step);
        // "(simulated)" in the reason tells an injected fault apart from a real filesystem error;
        // the full message is printed if it is missing.
        EXPECT_NE(status.reason().find("(simulated)"), std::string::npos) << status.message();
        EXPECT_EQ(contentOf(target()), c.content);
        // Whichever step fails, including the rename, the write is expected to remove its
        // temporary, so none is left behind.
        EXPECT_EQ(temporaries(), 0u);
        EXPECT_EQ(files_->stepCount(c.step), before + 2) << "failed calls count too";
        // "healed" succeeding shows the fault was spent after firing once and that a later write
        // replaces the file normally.
        EXPECT_TRUE(write("healed").ok()) << "the fault fired once";
        EXPECT_EQ(contentOf(target()), "healed");
    }
}

// failNth without a count fails the very next call of the step. With rename failing, the write
// gives up; with remove also failing, it cannot delete its temporary, so exactly one ".f." file
// stays. The next write is expected to sweep it, leaving only "f".
TEST_F(SimFilesTest, ATemporaryThatCouldNotBeRemovedIsSweptByTheNextWrite) {
    ASSERT_TRUE(write("old").ok());
    files_->failNth(FileStep::rename);
    files_->failNth(FileStep::remove);
    ASSERT_FALSE(write("new").ok());
    EXPECT_EQ(temporaries(), 1u);
    EXPECT_EQ(contentOf(target()), "old");
    ASSERT_TRUE(write("next").ok());
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"f"});
}

TEST_F(SimFilesTest, AFailedWriteLeavesHalfTheBytesAndAFailedCloseStillCloses) {
    // Drives a TemporaryFile directly instead of through the atomic write, so single write and
    // close failures can be watched.
    ASSERT_TRUE(files_->createFolder(folder_).ok());
    std::unique_ptr<TemporaryFile> temporary;
    ASSERT_TRUE(files_->createTemporaryFile(folder_, ".f.", temporary).ok());
    files_->failNth(FileStep::write);
    // A failed write of 6 bytes leaves the first 3 on disk, and the file remains usable for the
    // next write, giving "abc+".
    EXPECT_EQ(temporary->write("abcdef", 6).step(), FileStep::write);
    EXPECT_EQ(contentOf(temporary->path()), "abc");
    EXPECT_TRUE(temporary->write("+", 1).ok());
    files_->failNth(FileStep::close);
    EXPECT_FALSE(temporary->close().ok());
    // A close that reported failure still closed the file, so a second close is accepted as a
    // no-op.
    EXPECT_TRUE(temporary->close().ok()) << "it was closed";
    EXPECT_EQ(contentOf(temporary->path()), "abc+");

    // A pending fault on the second sync would hit the second sync below; clearFaults drops it, so
    // both succeed.
    files_->failNth(FileStep::sync, 2);
    files_->clearFaults();
    std::unique_ptr<TemporaryFile> other;
    ASSERT_TRUE(files_->createTemporaryFile(folder_, ".f.", other).ok());
    EXPECT_TRUE(other->sync().ok());
    EXPECT_TRUE(other->sync().ok());
}

// What a power cut at each point of a write leaves, when the file existed
// before (written outside the steps) and when it did not.
TEST_F(SimFilesTest, APowerCutKeepsWhatWasSyncedAndUndoesARenameNoFolderSyncFollowed) {
    // cutPowerBefore(step) switches the power off just before that step, so the write fails there.
    // powerOn then brings back only what was durable. Before write or sync, the temporary was
    // never synced and vanishes (0 left). From before close onward, its synced "new" bytes survive
    // (1 left). Before the folder sync, the rename is undone, so the target reverts and the
    // temporary reappears. Only a complete write keeps "new".
    struct Case {
        const char* label;
        std::optional<FileStep> cutBefore; // none: after the whole write
        bool newContent;                   // the file holds the new content, else the old one
        std::size_t temporaries;           // left behind, synced
    };
    const Case cases[] = {
        {"before write", FileStep::write, false, 0},
        {"before sync", FileStep::sync, false, 0},
        {"before close", FileStep::close, false, 1},
        {"before rename", FileStep::rename, false, 1},
        {"before the folder sync", FileStep::syncFolder, false, 1},
        {"after the write", std::nullopt, true, 0},
    };
    // Each table row runs twice: once over "old" written with a plain stream, outside the counted
    // steps, and once with no prior file, where the expected old content becomes nullopt.
    for (bool existed : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (existed ? ", over an old file" : ", a new file"));
            // The folder is wiped and recreated per case while the same SimFiles lives on, so
            // leftovers of one case cannot leak into the next.
            fs::remove_all(folder_);
            fs::create_directories(folder_);
            if (existed) std::ofstream(target(), std::ios::binary) << "old";

            if (c.cutBefore) {
                files_->cutPowerBefore(*c.cutBefore);
                auto status = write("new");
                ASSERT_FALSE(status.ok());
                EXPECT_EQ(status.step(), *c.cutBefore);
                EXPECT_FALSE(files_->hasPower());
                // Without power even the first step of a write fails, which is why the reported
                // step is createFolder.
                EXPECT_EQ(write("refused").step(), FileStep::createFolder) << "nothing works without power";
            } else {
                ASSERT_TRUE(write("new").ok());
                // Cutting power after a complete write checks that its folder sync made the rename
                // durable.
                files_->cutPower();
            }
            files_->powerOn();

            const std::optional<std::string> old = existed ? std::optional<std::string>("old") : std::nullopt;
            EXPECT_EQ(contentOf(target()), c.newContent ? std::optional<std::string>("new") : old);
            EXPECT_EQ(temporaries(), c.temporaries);
            // Any name besides "f" is a temporary that survived because it was synced, so it must
            // hold the whole new content.
            for (const auto& name : namesIn(folder_)) {
                if (name != "f") {
                    EXPECT_EQ(contentOf(folder_ / name), "new") << "a synced temporary is whole";
                }
            }
            ASSERT_TRUE(write("after").ok());
            EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"f"}) << "the next write sweeps the temporary";
        }
    }
}

// remove takes effect on disk at once, but no folder sync follows it, so the power cut brings
// "kept" back. The rename that is followed by syncFolder survives the cut.
TEST_F(SimFilesTest, ARemovalOrARenameIsDurableOnlyOnceItsFolderIsSynced) {
    ASSERT_TRUE(write("kept").ok());
    ASSERT_TRUE(files_->remove(target()).ok());
    EXPECT_FALSE(fs::exists(target()));
    files_->cutPower();
    files_->powerOn();
    EXPECT_EQ(contentOf(target()), "kept") << "the removal was undone";

    ASSERT_TRUE(files_->rename(target(), folder_ / "g").ok());
    ASSERT_TRUE(files_->syncFolder(folder_).ok());
    files_->cutPower();
    files_->powerOn();
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"g"});
    EXPECT_EQ(contentOf(folder_ / "g"), "kept");
}

// Once the power is off, step calls fail without being counted, and removeStaleTemporaryFiles
// removes nothing. After power returns, a TemporaryFile opened before the cut reports itself lost
// and cannot write or close, yet the bytes it synced stay on disk.
TEST_F(SimFilesTest, WithoutPowerEveryStepFailsUncountedAndAnEarlierTemporaryIsLost) {
    ASSERT_TRUE(files_->createFolder(folder_).ok());
    std::unique_ptr<TemporaryFile> temporary;
    ASSERT_TRUE(files_->createTemporaryFile(folder_, ".f.", temporary).ok());
    ASSERT_TRUE(temporary->write("x", 1).ok());
    ASSERT_TRUE(temporary->sync().ok());
    files_->cutPower();
    const std::size_t renames = files_->stepCount(FileStep::rename);
    // The message combines the step's wording with the power reason, and the test checks it
    // exactly.
    EXPECT_EQ(files_->rename(temporary->path(), target()).message(), "cannot replace the file: the power is off");
    EXPECT_EQ(files_->stepCount(FileStep::rename), renames);
    EXPECT_EQ(files_->removeStaleTemporaryFiles(folder_, ".f."), 0u);

    files_->powerOn();
    EXPECT_TRUE(files_->hasPower());
    EXPECT_EQ(temporary->write("y", 1).reason(), "the file was lost in a power cut");
    EXPECT_FALSE(temporary->close().ok());
    EXPECT_EQ(contentOf(temporary->path()), "x") << "its synced content survived";
}

// Files the SimFiles did not write are left as they are by a power cut, even one written after the
// last step, with no sync.
TEST_F(SimFilesTest, FilesWrittenOutsideTheStepsAreLeftAsTheyAre) {
    fs::create_directories(folder_);
    std::ofstream(folder_ / "database") << "written by SQLite";
    ASSERT_TRUE(write("new").ok());
    std::ofstream(folder_ / "later") << "written after";
    files_->cutPower();
    files_->powerOn();
    EXPECT_EQ(contentOf(folder_ / "database"), "written by SQLite");
    EXPECT_EQ(contentOf(folder_ / "later"), "written after");
    EXPECT_EQ(contentOf(target()), "new");
}

// failNth(createTemporaryFolder, 2) lets the first call succeed and fails the second.
// createNewFile fails on its first call. Failed calls create nothing, and successful retries
// follow. The counts include failed calls: 3 temporary-folder calls (ok, failed, ok) and 2
// new-file calls (failed, ok).
TEST_F(SimFilesTest, TemporaryFoldersAndNewFilesFailOnCueCreatingNothing) {
    ASSERT_TRUE(files_->createFolder(folder_).ok());
    const std::vector<std::uint8_t> bytes = {'x'};
    files_->failNth(FileStep::createTemporaryFolder, 2);
    files_->failNth(FileStep::createNewFile);
    fs::path made;
    ASSERT_TRUE(files_->createTemporaryFolder("t-", made).ok());
    // Seeded with a value so the test can see that a failed call clears the output path.
    fs::path failed = "stale";
    auto status = files_->createTemporaryFolder("t-", failed);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.step(), FileStep::createTemporaryFolder);
    EXPECT_TRUE(failed.empty());
    // Only the folder made by the first, successful call exists at this point.
    EXPECT_EQ(namesIn(files_->temporaryDirectory()).size(), 1u);

    status = files_->createNewFile(folder_ / "n", bytes);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.step(), FileStep::createNewFile);
    EXPECT_FALSE(contentOf(folder_ / "n"));
    // Once each.
    EXPECT_TRUE(files_->createTemporaryFolder("t-", made).ok());
    EXPECT_TRUE(files_->createNewFile(folder_ / "n", bytes).ok());
    EXPECT_EQ(files_->stepCount(FileStep::createTemporaryFolder), 3u);
    EXPECT_EQ(files_->stepCount(FileStep::createNewFile), 2u);

    files_->cutPower();
    // Without power, both operations fail as well.
    EXPECT_FALSE(files_->createNewFile(folder_ / "m", bytes).ok());
    EXPECT_FALSE(files_->createTemporaryFolder("t-", made).ok());
}

} // namespace

} // namespace ORVANE_UNITY_ID

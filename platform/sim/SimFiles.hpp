#pragma once

#include "platform/FolderFiles.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace platform::sim {

class SQLiteFaultVfs;

// The files of the simulated world: real files under the world's folder (so
// that SQLite opens their paths), written by FolderFiles' steps, with hooks
// that fail a step or cut the power.
//
// Faults: one countdown per step kind. failNth(step, n) makes the nth call of
// `step` from now fail, once. A failed step changes nothing, except:
//  - write: writes the first half of the bytes, then fails (a torn temporary);
//  - close: the file is closed anyway.
// The reason of an injected failure ends with "(simulated)".
//
// Power: cutPower() puts every file that the steps touched back as a power
// cut leaves it, then every step fails ("the power is off") until powerOn().
// cutPowerBefore(step, n) does so at the nth call of `step` from now, which
// fails. What survives a power cut:
//  - a file's content as of its last sync; a file never synced is gone;
//  - a new file's name once the file was synced; a rename or a removal only
//    once its folder was synced: one that no syncFolder followed is undone
//    (the old file is back, and so is the synced temporary under its name);
//  - a file that existed before a step first touched it, as it was then.
// Folders, and files written outside the steps (SQLite's, a test's own), are
// left as they are. A TemporaryFile made before a power cut fails every call.
//
// SQLite: databases open with the default VFS until useSQLiteFaultVfs(); from
// then on sqliteVfsName() names the fault VFS (see SQLiteFaultVfs), whose
// power goes and comes back with this object's, and which this object heals
// when it is destroyed.
//
// Thread-safe. REQUIRES: a TemporaryFile it made does not outlive it.
class SimFiles final : public Files {
public:
    explicit SimFiles(std::filesystem::path root);
    ~SimFiles() override;
    SimFiles(const SimFiles&) = delete;
    SimFiles& operator=(const SimFiles&) = delete;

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
    // Fail on cue like the steps (FileStep::createTemporaryFolder,
    // FileStep::createNewFile; an injected failure creates nothing). Outside
    // the power model: a power cut leaves their folders and files as they are.
    FileStatus createTemporaryFolder(const std::string& prefix, std::filesystem::path& folder) override;
    FileStatus createNewFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) override;
    std::string sqliteVfsName() const override;

    // As FolderFiles.
    const std::filesystem::path& root() const { return real_.root(); }
    // REQUIRES (both): no other thread uses this object meanwhile.
    void setBundleResourceDirectory(const std::string& bundle, std::filesystem::path folder);
    void useShippedBundleResources();

    // Scripting. `n` counts calls of `step` from now; 1 is the next one, and
    // n <= 0 clears that step's countdown. A new countdown replaces the old.
    void failNth(FileStep step, int n = 1);
    void cutPowerBefore(FileStep step, int n = 1);
    // Clears every countdown.
    void clearFaults();
    void cutPower();
    void powerOn();
    bool hasPower() const;
    // The calls of `step` made while the power was on (failed ones included).
    std::size_t stepCount(FileStep step) const;

    // Puts the kit's databases opened from now on on the fault VFS.
    SQLiteFaultVfs& useSQLiteFaultVfs();

private:
    class File;
    static constexpr std::size_t kStepKinds = 10;
    enum class Cue { proceed, fail, powerOff };
    struct Countdown {
        int remaining = 0;
        bool cutsPower = false;
    };
    // One file as the durability model sees it.
    struct Node {
        std::optional<std::string> durable; // none: never synced
        bool open = false;                  // a live TemporaryFile writes it
        bool unsynced = false;              // written since its last sync
    };

    // REQUIRES (all below): mutex_ held.
    // Counts a call of `step` and answers what it meets.
    Cue enter(FileStep step);
    static FileStatus refusal(FileStep step, Cue cue);
    // Starts tracking the real file at `path` as durable, if it is not tracked.
    void adopt(const std::filesystem::path& path);
    void cutPowerLocked();
    // Forgets the names of `folder` that hold nothing a power cut could undo.
    void forgetSettled(const std::filesystem::path& folder);

    FolderFiles real_;

    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::array<Countdown, kStepKinds> countdowns_{};
    std::array<std::size_t, kStepKinds> counts_{};
    bool power_ = true;
    std::uint64_t epoch_ = 0; // bumped by every power cut
    std::map<std::uint64_t, Node> nodes_;
    std::uint64_t nextNode_ = 0;
    std::map<std::filesystem::path, std::uint64_t> names_;        // the names as they are now
    std::map<std::filesystem::path, std::uint64_t> durableNames_; // as a power cut leaves them
    bool usesFaultVfs_ = false;
};

} // namespace platform::sim

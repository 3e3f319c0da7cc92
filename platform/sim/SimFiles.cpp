/*
 * Wraps a real file store and models what a power cut would leave on disk. Each file's content is
 * a Node holding its last synced bytes plus open and unsynced flags; names_ binds present paths to
 * nodes, and durableNames_ binds the paths whose binding would survive a cut. Every step first
 * passes enter(), which counts it and fires a scripted countdown as either a failure or a power
 * cut. A cut restores synced content at durable names, unlinks every other tracked path, bumps
 * epoch_ and forgets the model. syncFolder makes a folder's present bindings durable, and
 * forgetSettled stops tracking what already matches the disk.
 */
#include "platform/sim/SimFiles.hpp"

#include "platform/sim/SQLiteFaultVfs.hpp"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform::sim {
namespace {

// FileStep values serve directly as indexes into counts_ and countdowns_; the constructor's
// static_assert ties their number to kStepKinds.
std::size_t indexOf(FileStep step) {
    return static_cast<std::size_t>(step);
}

bool isRegularFile(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened, or a failed read, answers nullopt; an empty file answers an
    // empty string, which is still a value.
    if (!in) return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return content;
}

// Puts `content` back at `path`, as the disk holds it after the power cut.
void restore(const std::filesystem::path& path, const std::string& content) {
    // O_NOFOLLOW refuses to write through a link at `path`, and O_TRUNC replaces whatever is
    // there. If the open fails, nothing is restored and nothing is reported.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// Whether `path` is a temporary file name of `prefix` in `folder`.
bool isTemporaryOf(const std::filesystem::path& path, const std::filesystem::path& folder, const std::string& prefix) {
    const std::string name = path.filename().string();
    // The name must be the prefix plus exactly six more characters. With prefix "db-", "db-a1B2c3"
    // in `folder` matches and "db-a1B2c3d" does not.
    return path.parent_path() == folder && name.size() == prefix.size() + 6 &&
           name.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

// A temporary file of FolderFiles whose steps pass through the owner's cues
// and model. Every member function takes the owner's lock.
class SimFiles::File final : public TemporaryFile {
public:
    File(SimFiles& owner, std::unique_ptr<TemporaryFile> real, std::uint64_t node, std::uint64_t epoch)
        : owner_(owner), real_(std::move(real)), node_(node), epoch_(epoch) {}

    ~File() override {
        std::lock_guard lock(owner_.mutex_);
        // Marks the node closed so that forgetSettled and the node sweep may drop it; a lost file
        // has no node to mark.
        if (auto* node = liveNode()) node->open = false;
    }

    const std::filesystem::path& path() const override { return real_->path(); }

    FileStatus write(const char* data, std::size_t size) override {
        std::lock_guard lock(owner_.mutex_);
        Node* node = liveNode();
        if (!node) return lost(FileStep::write);
        Cue cue = owner_.enter(FileStep::write);
        // With the power off, nothing reaches the real file and the node is left as it was.
        if (cue == Cue::powerOff) return refusal(FileStep::write, cue);
        node->unsynced = true;
        if (cue == Cue::fail) {
            // A scripted failure writes half the data and then reports an error: a 10-byte write
            // puts 5 bytes in the file and in written_.
            const std::size_t half = size / 2;
            if (real_->write(data, half).ok()) written_.append(data, half);
            return refusal(FileStep::write, cue);
        }
        FileStatus status = real_->write(data, size);
        if (status.ok()) written_.append(data, size);
        return status;
    }

    FileStatus sync() override {
        std::lock_guard lock(owner_.mutex_);
        Node* node = liveNode();
        if (!node) return lost(FileStep::sync);
        // Any cue other than proceed refuses the sync without calling the real one, so the node
        // keeps its older durable content.
        if (Cue cue = owner_.enter(FileStep::sync); cue != Cue::proceed) return refusal(FileStep::sync, cue);
        FileStatus status = real_->sync();
        if (!status.ok()) return status;
        node->durable = written_;
        node->unsynced = false;
        // A new file's name is durable once the file is.
        bool named = false;
        // If some durable name already points at this node, that binding is kept; otherwise every
        // present name of the node becomes durable.
        for (const auto& entry : owner_.durableNames_) named = named || entry.second == node_;
        if (!named) {
            for (const auto& [name, id] : owner_.names_) {
                if (id == node_) owner_.durableNames_[name] = id;
            }
        }
        return status;
    }

    FileStatus close() override {
        std::lock_guard lock(owner_.mutex_);
        const bool live = liveNode() != nullptr;
        // A lost file skips enter(), so its close is neither counted nor matched against a
        // countdown.
        Cue cue = live ? owner_.enter(FileStep::close) : Cue::proceed;
        FileStatus closed = real_->close(); // closed in every case
        if (!live) return lost(FileStep::close);
        if (cue != Cue::proceed) return refusal(FileStep::close, cue);
        return closed;
    }

private:
    // The node, unless a power cut took it. REQUIRES: the owner's lock held.
    Node* liveNode() {
        // A differing epoch means a power cut has happened since the file was made, even if power
        // has come back; the cut also cleared nodes_.
        if (epoch_ != owner_.epoch_) return nullptr;
        auto it = owner_.nodes_.find(node_);
        return it == owner_.nodes_.end() ? nullptr : &it->second;
    }

    static FileStatus lost(FileStep step) { return FileStatus(step, "the file was lost in a power cut"); }

    SimFiles& owner_;
    const std::unique_ptr<TemporaryFile> real_;
    const std::uint64_t node_;
    const std::uint64_t epoch_;
    std::string written_; // the file's content as written so far
};

SimFiles::SimFiles(std::filesystem::path root) : real_(std::move(root)) {
    static_assert(static_cast<std::size_t>(FileStep::createNewFile) + 1 == kStepKinds, "one countdown per step kind");
}

SimFiles::~SimFiles() {
    // Only a store that switched to the shared VFS heals it; one that never used it leaves its
    // faults alone.
    if (usesFaultVfs_) SQLiteFaultVfs::shared().heal();
}

std::filesystem::path SimFiles::applicationSupportDirectory() const {
    return real_.applicationSupportDirectory();
}

std::filesystem::path SimFiles::temporaryDirectory() const {
    return real_.temporaryDirectory();
}

std::filesystem::path SimFiles::bundleResourceDirectory(const std::string& bundle) const {
    return real_.bundleResourceDirectory(bundle);
}

void SimFiles::setBundleResourceDirectory(const std::string& bundle, std::filesystem::path folder) {
    real_.setBundleResourceDirectory(bundle, std::move(folder));
}

void SimFiles::useShippedBundleResources() {
    real_.useShippedBundleResources();
}

FileStatus SimFiles::createFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    if (Cue cue = enter(FileStep::createFolder); cue != Cue::proceed) return refusal(FileStep::createFolder, cue);
    return real_.createFolder(folder);
}

FileStatus SimFiles::createTemporaryFile(const std::filesystem::path& folder, const std::string& prefix,
                                         std::unique_ptr<TemporaryFile>& file) {
    file.reset(); // before the lock: a file of ours takes it as it closes
    std::lock_guard lock(mutex_);
    if (Cue cue = enter(FileStep::create); cue != Cue::proceed) return refusal(FileStep::create, cue);
    std::unique_ptr<TemporaryFile> real;
    if (auto status = real_.createTemporaryFile(folder, prefix, real); !status.ok()) return status;
    const std::uint64_t id = nextNode_++;
    // A new node has no durable content and is open. Its name is not durable until the file or its
    // folder is synced, so a cut before either unlinks it.
    nodes_[id] = Node{std::nullopt, true, false};
    names_[real->path()] = id;
    file = std::make_unique<File>(*this, std::move(real), id, epoch_);
    return {};
}

std::size_t SimFiles::removeStaleTemporaryFiles(const std::filesystem::path& folder, const std::string& prefix) {
    std::lock_guard lock(mutex_);
    if (!power_) return 0;
    const std::size_t removed = real_.removeStaleTemporaryFiles(folder, prefix);
    // Removals, undone by a power cut until the folder is synced.
    for (auto it = names_.begin(); it != names_.end();) {
        // Only names_ loses the removed names; durableNames_ is untouched, so a removed name that
        // was durable comes back with a cut until the folder is synced.
        if (isTemporaryOf(it->first, folder, prefix) && !isRegularFile(it->first)) {
            it = names_.erase(it);
        } else {
            ++it;
        }
    }
    return removed;
}

FileStatus SimFiles::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::lock_guard lock(mutex_);
    if (Cue cue = enter(FileStep::rename); cue != Cue::proceed) return refusal(FileStep::rename, cue);
    adopt(from);
    adopt(to); // the old file, which a power cut may bring back
    if (auto status = real_.rename(from, to); !status.ok()) return status;
    if (auto it = names_.find(from); it != names_.end()) {
        // durableNames_ is left alone, so until syncFolder a cut undoes the rename. After syncing
        // a temporary file and renaming it onto an existing `db`, a cut rewrites `db` with its old
        // content and restores the temporary file as well.
        names_[to] = it->second;
        names_.erase(from);
    }
    return {};
}

FileStatus SimFiles::syncFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    if (Cue cue = enter(FileStep::syncFolder); cue != Cue::proceed) return refusal(FileStep::syncFolder, cue);
    if (auto status = real_.syncFolder(folder); !status.ok()) return status;
    std::set<std::filesystem::path> inFolder;
    for (const auto& entry : names_) {
        if (entry.first.parent_path() == folder) inFolder.insert(entry.first);
    }
    for (const auto& entry : durableNames_) {
        if (entry.first.parent_path() == folder) inFolder.insert(entry.first);
    }
    // Each name seen in the folder, old or new, ends with its durable binding equal to its present
    // one, or with no durable binding when the name is gone.
    for (const auto& name : inFolder) {
        if (auto it = names_.find(name); it != names_.end()) {
            durableNames_[name] = it->second;
        } else {
            durableNames_.erase(name);
        }
    }
    forgetSettled(folder);
    return {};
}

FileStatus SimFiles::remove(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    if (Cue cue = enter(FileStep::remove); cue != Cue::proceed) return refusal(FileStep::remove, cue);
    // Adopted first so that a power cut before the folder is synced can bring the file back.
    adopt(file);
    if (auto status = real_.remove(file); !status.ok()) return status;
    names_.erase(file);
    return {};
}

FileStatus SimFiles::createTemporaryFolder(const std::string& prefix, std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    // Cleared first so that a refused or failed step leaves no stale path.
    folder.clear();
    if (Cue cue = enter(FileStep::createTemporaryFolder); cue != Cue::proceed) {
        return refusal(FileStep::createTemporaryFolder, cue);
    }
    return real_.createTemporaryFolder(prefix, folder);
}

FileStatus SimFiles::createNewFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    if (Cue cue = enter(FileStep::createNewFile); cue != Cue::proceed) return refusal(FileStep::createNewFile, cue);
    return real_.createNewFile(file, bytes);
}

std::string SimFiles::sqliteVfsName() const {
    std::lock_guard lock(mutex_);
    return usesFaultVfs_ ? SQLiteFaultVfs::shared().name() : std::string();
}

SQLiteFaultVfs& SimFiles::useSQLiteFaultVfs() {
    std::lock_guard lock(mutex_);
    // Never unset; from here on, cuts, power-ons and the destructor are forwarded to the shared
    // VFS.
    usesFaultVfs_ = true;
    return SQLiteFaultVfs::shared();
}

void SimFiles::failNth(FileStep step, int n) {
    std::lock_guard lock(mutex_);
    // A count of zero or less disarms the step. With failNth(write, 3), the countdown goes 3 to 2
    // to 1 over two writes that proceed, then reaches 0 on the third, which fails, and the step
    // stays disarmed afterwards.
    countdowns_[indexOf(step)] = Countdown{n > 0 ? n : 0, false};
}

void SimFiles::cutPowerBefore(FileStep step, int n) {
    std::lock_guard lock(mutex_);
    countdowns_[indexOf(step)] = Countdown{n > 0 ? n : 0, true};
}

void SimFiles::clearFaults() {
    std::lock_guard lock(mutex_);
    countdowns_.fill(Countdown{});
}

void SimFiles::cutPower() {
    std::lock_guard lock(mutex_);
    cutPowerLocked();
}

void SimFiles::powerOn() {
    std::lock_guard lock(mutex_);
    // Files opened before the cut stay lost, because epoch_ is not restored.
    power_ = true;
    if (usesFaultVfs_) SQLiteFaultVfs::shared().powerOn();
}

bool SimFiles::hasPower() const {
    std::lock_guard lock(mutex_);
    return power_;
}

std::size_t SimFiles::stepCount(FileStep step) const {
    std::lock_guard lock(mutex_);
    return counts_[indexOf(step)];
}

SimFiles::Cue SimFiles::enter(FileStep step) {
    // Steps tried with the power off are not counted and do not move the countdowns.
    if (!power_) return Cue::powerOff;
    ++counts_[indexOf(step)];
    Countdown& countdown = countdowns_[indexOf(step)];
    if (countdown.remaining == 0 || --countdown.remaining > 0) return Cue::proceed;
    if (!countdown.cutsPower) return Cue::fail;
    cutPowerLocked();
    return Cue::powerOff;
}

FileStatus SimFiles::refusal(FileStep step, Cue cue) {
    if (cue == Cue::powerOff) return FileStatus(step, "the power is off");
    return FileStatus(step, step == FileStep::write ? "No space left on device (simulated)"
                                                    : "Input/output error (simulated)");
}

void SimFiles::adopt(const std::filesystem::path& path) {
    if (names_.count(path) != 0 || !isRegularFile(path)) return;
    auto content = readWhole(path);
    if (!content) return;
    const std::uint64_t id = nextNode_++;
    nodes_[id] = Node{std::move(content), false, false};
    names_[path] = id;
    // emplace keeps an existing durable binding, such as one left by a removal not yet synced.
    durableNames_.emplace(path, id); // unless an undone removal brings another file back
}

void SimFiles::cutPowerLocked() {
    power_ = false;
    ++epoch_;
    if (usesFaultVfs_) SQLiteFaultVfs::shared().cutPower();
    std::set<std::filesystem::path> touched;
    for (const auto& entry : names_) touched.insert(entry.first);
    for (const auto& entry : durableNames_) touched.insert(entry.first);

    for (const auto& name : touched) {
        const Node* node = nullptr;
        // A name is restored only if its durable binding points at a node with synced content.
        // Names never made durable, and names whose node was never synced, are unlinked.
        if (auto it = durableNames_.find(name); it != durableNames_.end()) {
            auto found = nodes_.find(it->second);
            if (found != nodes_.end() && found->second.durable) node = &found->second;
        }
        if (node) {
            restore(name, *node->durable);
        } else {
            ::unlink(name.c_str());
        }
    }
    // What survived is on the disk now, as durable as any file never touched.
    names_.clear();
    durableNames_.clear();
    nodes_.clear();
}

void SimFiles::forgetSettled(const std::filesystem::path& folder) {
    for (auto it = names_.begin(); it != names_.end();) {
        auto durable = durableNames_.find(it->first);
        auto node = nodes_.find(it->second);
        // A name is settled when it is in `folder` and bound durably to the same node, and that
        // node is closed, has no unsynced writes and holds durable content, so the disk already
        // shows what a cut would restore.
        const bool settled = it->first.parent_path() == folder && durable != durableNames_.end() &&
                             durable->second == it->second && node != nodes_.end() && !node->second.open &&
                             !node->second.unsynced && node->second.durable.has_value();
        if (settled) {
            durableNames_.erase(durable);
            it = names_.erase(it);
        } else {
            ++it;
        }
    }
    // Drops the files that no name and no writer holds any more.
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        // A node survives while it is open or while any present or durable name points at it.
        bool held = it->second.open;
        for (const auto& entry : names_) held = held || entry.second == it->first;
        for (const auto& entry : durableNames_) held = held || entry.second == it->first;
        it = held ? std::next(it) : nodes_.erase(it);
    }
}

} // namespace platform::sim

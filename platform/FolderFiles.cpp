#include "platform/FolderFiles.hpp"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

// An object of this library, whose address dladdr maps to the library's file.
const char libraryAnchor = 0;

// The folder that holds the bundles the kit's libraries ship: at the same
// place relative to this library's folder in the build tree and in an
// installed prefix (<libdir>/../share/orvane/Bundles). Empty when the
// library's file cannot be found.
std::filesystem::path shippedBundlesFolder() {
    Dl_info info{};
    if (::dladdr(&libraryAnchor, &info) == 0 || info.dli_fname == nullptr || *info.dli_fname == '\0') return {};
    std::error_code error;
    const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, error);
    if (error) return {};
    return (library.parent_path() / ORVANE_BUNDLES_FROM_LIBDIR).lexically_normal();
}

std::filesystem::path ensured(std::filesystem::path folder) {
    std::error_code ignored; // a folder that cannot be made fails at first use
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

// The text of an errno value: the one place where OS errors become text.
std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

FileStatus failure(FileStep step, int error) {
    return FileStatus(step, errnoText(error));
}

// A name made by createTemporaryFile with `prefix`.
bool isTemporaryName(const std::string& name, const std::string& prefix) {
    constexpr std::size_t randomLength = 6; // mkstemp's XXXXXX
    if (name.size() != prefix.size() + randomLength || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        char c = name[i];
        bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) return false;
    }
    return true;
}

// An open temporary file. `fd_` is written and closed by close(); `holdFd_`,
// a duplicate sharing its open file description, keeps the flock until
// destruction, so the file stays held from creation through its rename.
class PosixTemporaryFile final : public TemporaryFile {
public:
    PosixTemporaryFile(std::filesystem::path path, int fd, int holdFd)
        : path_(std::move(path)), fd_(fd), holdFd_(holdFd) {}
    ~PosixTemporaryFile() override {
        if (fd_ >= 0) ::close(fd_);
        ::close(holdFd_);
    }

    const std::filesystem::path& path() const override { return path_; }

    FileStatus write(const char* data, std::size_t size) override {
        std::size_t done = 0;
        while (done < size) {
            ssize_t n = ::write(fd_, data + done, size - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return failure(FileStep::write, errno);
            }
            done += static_cast<std::size_t>(n);
        }
        return {};
    }

    FileStatus sync() override {
        if (::fsync(fd_) != 0) return failure(FileStep::sync, errno);
        return {};
    }

    FileStatus close() override {
        if (fd_ < 0) return {};
        int result = ::close(fd_);
        fd_ = -1; // released even when close reports an error
        if (result != 0) return failure(FileStep::close, errno);
        return {};
    }

private:
    const std::filesystem::path path_;
    int fd_;
    const int holdFd_;
};

} // namespace

FolderFiles::FolderFiles(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path FolderFiles::applicationSupportDirectory() const {
    return ensured(root_ / "Application Support");
}

std::filesystem::path FolderFiles::temporaryDirectory() const {
    return ensured(root_ / "tmp");
}

std::filesystem::path FolderFiles::bundleResourceDirectory(const std::string& bundle) const {
    auto it = bundles_.find(bundle);
    return it != bundles_.end() ? it->second : root_ / "Bundles" / bundle;
}

void FolderFiles::setBundleResourceDirectory(const std::string& bundle, std::filesystem::path folder) {
    bundles_[bundle] = std::move(folder);
}

void FolderFiles::useShippedBundleResources() {
    const std::filesystem::path shipped = shippedBundlesFolder();
    if (shipped.empty()) return;
    std::error_code error;
    for (std::filesystem::directory_iterator it(shipped, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (!it->is_directory(ignored)) continue;
        const std::string bundle = it->path().filename().string();
        if (std::filesystem::is_directory(root_ / "Bundles" / bundle, ignored)) continue; // a copy in the root wins
        bundles_[bundle] = it->path();
    }
}

FileStatus FolderFiles::createFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return FileStatus(FileStep::createFolder, ec.message());
    return {};
}

FileStatus FolderFiles::createTemporaryFile(const std::filesystem::path& folder, const std::string& prefix,
                                            std::unique_ptr<TemporaryFile>& file) {
    file.reset();
    // A sweeper may take a file between mkstemp and flock (it looks unheld):
    // then it has been unlinked by the time the lock is ours, and we start over.
    constexpr int attempts = 4;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::string path = (folder / (prefix + "XXXXXX")).string();
        int fd = ::mkostemp(path.data(), O_CLOEXEC); // mode 0600
        if (fd < 0) return failure(FileStep::create, errno);
        int error = 0;
        int holdFd = -1;
        struct stat info {};
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                error = errno;
                break;
            }
        }
        if (error == 0 && ::fstat(fd, &info) != 0) error = errno;
        if (error == 0 && info.st_nlink == 0) { // swept before we held it
            ::close(fd);
            continue;
        }
        if (error == 0) {
            holdFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (holdFd < 0) error = errno;
        }
        if (error != 0) {
            ::unlink(path.c_str());
            ::close(fd);
            return failure(FileStep::create, error);
        }
        file = std::make_unique<PosixTemporaryFile>(std::move(path), fd, holdFd);
        return {};
    }
    return FileStatus(FileStep::create, "the temporary file was removed by another writer each time");
}

std::size_t FolderFiles::removeStaleTemporaryFiles(const std::filesystem::path& folder, const std::string& prefix) {
    std::size_t removed = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::filesystem::path path = it->path();
        if (!isTemporaryName(path.filename().string(), prefix)) continue;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        struct stat named {};
        // Held by nobody, and still the file of that name: a dead writer's.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
            ::unlink(path.c_str()) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

FileStatus FolderFiles::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return failure(FileStep::rename, errno);
    return {};
}

FileStatus FolderFiles::syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failure(FileStep::syncFolder, errno);
    int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (error != 0) return failure(FileStep::syncFolder, error);
    return {};
}

FileStatus FolderFiles::createTemporaryFolder(const std::string& prefix, std::filesystem::path& folder) {
    folder.clear();
    std::error_code ec;
    const std::filesystem::path parent = temporaryDirectory();
    if (!std::filesystem::is_directory(parent, ec)) {
        return FileStatus(FileStep::createTemporaryFolder, ec ? ec.message() : "the temporary folder is missing");
    }
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return failure(FileStep::createTemporaryFolder, errno);
    folder = std::move(pattern);
    return {};
}

FileStatus FolderFiles::createNewFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return failure(FileStep::createNewFile, errno);
    int error = 0;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(file.c_str());
        return failure(FileStep::createNewFile, error);
    }
    return {};
}

FileStatus FolderFiles::remove(const std::filesystem::path& file) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return failure(FileStep::remove, errno);
    return {};
}

} // namespace platform

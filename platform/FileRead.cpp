/*
 * Reads a whole file, refusing anything but a regular file and anything over a size cap.
 * readRegularFile opens the path, checks kind and size on the open descriptor, then reads into a
 * growing buffer until end of file or one byte past the cap; the helpers in the unnamed namespace
 * build refusals with their reason text.
 */
#include "platform/FileRead.hpp"
#include "platform/FileDescriptor.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

FileRead refused(std::string reason) {
    FileRead result;
    result.outcome = FileRead::Outcome::refused;
    result.reason = std::move(reason);
    return result;
}

FileRead refusedByErrno(int error) {
    return refused("cannot be read: " + std::error_code(error, std::generic_category()).message());
}

// Why a file of mode `mode` is not read.
std::string kindReason(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a regular file";
    if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
    return "is not a regular file";
}

} // namespace

FileRead readRegularFile(const std::filesystem::path& path, std::size_t maxSize) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A default FileRead has outcome missing and empty content.
        if (errno == ENOENT || errno == ENOTDIR) return {}; // nothing there, or a file above it
        return refusedByErrno(errno);
    }
    const FileDescriptor file(fd);

    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return refusedByErrno(errno);
    if (!S_ISREG(info.st_mode)) return refused(kindReason(info.st_mode));
    const std::string tooLarge = "is larger than " + std::to_string(maxSize) + " bytes";
    // A reported size of 0 is neither refused nor trusted; the loop reads until end of file
    // whatever fstat said.
    if (info.st_size > 0 && static_cast<std::uintmax_t>(info.st_size) > maxSize) return refused(tooLarge);

    // The size is a hint only: the file may grow or shrink while it is read.
    const std::size_t limit = maxSize == SIZE_MAX ? maxSize : maxSize + 1;
    FileRead result;
    result.outcome = FileRead::Outcome::read;
    // One byte more than the reported size, so an unchanged file ends in a short read: size 10
    // gives 11 bytes, read returns 10, then 0.
    result.content.resize(std::min<std::size_t>(static_cast<std::size_t>(info.st_size) + 1, limit));
    std::size_t done = 0;
    while (true) {
        if (done == result.content.size()) {
            if (done >= limit) break;
            // Grows by doubling, at least to 4096, never past limit: a full buffer of 11 bytes
            // with limit 1,000,001 becomes 4096, then 8192.
            result.content.resize(std::min(limit, std::max<std::size_t>(done * 2, 4096)));
        }
        const ssize_t n = ::read(file.get(), result.content.data() + done, result.content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return refusedByErrno(errno);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    // done reaches limit only when the file held more than maxSize bytes.
    if (done > maxSize) return refused(tooLarge);
    result.content.resize(done);
    return result;
}

} // namespace platform

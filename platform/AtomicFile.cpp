#include "platform/AtomicFile.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

bool writeAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::string writeFileAtomically(const std::filesystem::path& file, const char* data, std::size_t size) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return "cannot create the folder: " + ec.message();

    std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temp.data()); // mode 0600
    if (fd < 0) return "cannot create a temporary file: " + errnoText(errno);

    std::string failure;
    if (!writeAll(fd, data, size)) {
        failure = "cannot write: " + errnoText(errno);
    } else if (::fsync(fd) != 0) {
        failure = "cannot flush: " + errnoText(errno);
    }
    if (::close(fd) != 0 && failure.empty()) failure = "cannot close: " + errnoText(errno);
    if (failure.empty() && ::rename(temp.c_str(), file.c_str()) != 0) {
        failure = "cannot replace the file: " + errnoText(errno);
    }
    if (!failure.empty()) {
        ::unlink(temp.c_str());
        return failure;
    }
    // Makes the rename itself durable; the new file is in place even if this fails.
    int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

} // namespace platform

/*
 * Checks whether a file can be a notification attachment: it is opened without following a final
 * link and without blocking, judged on the open descriptor to be a regular file, and its first
 * bytes are matched against image signatures. checkAttachmentFile runs the same path and drops the
 * descriptor.
 */
#include "platform/AttachmentFile.hpp"

#include "platform/ImageCodec.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::optional<NotificationError> openAttachmentFile(const std::string& identifier, const std::filesystem::path& file,
                                                    std::unique_ptr<FileDescriptor>& opened) {
    // Cleared first so that every refusal leaves `opened` null.
    opened.reset();
    const auto refuse = [&](const std::string& why) {
        return NotificationError{kInvalidAttachmentErrorCode, "The attachment \"" + identifier + "\" " + why + "."};
    };
    auto descriptor =
        std::make_unique<FileDescriptor>(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (descriptor->get() < 0) {
        const int error = errno;
        if (error == ENOENT) return refuse("has no file at " + file.string());
        if (error == ELOOP) return refuse("is not a regular file");
        return refuse(std::string("cannot be read: ") + std::strerror(error));
    }
    struct stat info {};
    // Checked on the descriptor, not the path, so the file judged is the one handed over.
    if (::fstat(descriptor->get(), &info) != 0 || !S_ISREG(info.st_mode)) return refuse("is not a regular file");
    std::array<std::uint8_t, 8> head{};
    // pread leaves the file offset at 0 for a caller that reads `opened` next.
    const ssize_t read = ::pread(descriptor->get(), head.data(), head.size(), 0);
    // A file shorter than 8 bytes is sniffed on what was read; an empty file or a read error is
    // refused as not an image.
    if (read <= 0 || sniffImageFormat(std::span(head.data(), static_cast<std::size_t>(read))) == ImageFormat::unknown) {
        return refuse("is not an image");
    }
    opened = std::move(descriptor);
    return std::nullopt;
}

std::optional<NotificationError> checkAttachmentFile(const std::string& identifier, const std::filesystem::path& file) {
    std::unique_ptr<FileDescriptor> opened;
    return openAttachmentFile(identifier, file, opened);
}

} // namespace platform

#pragma once

#include "platform/FileDescriptor.hpp"
#include "platform/NotificationCenter.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// The code of an attachment the platform refuses.
inline constexpr int kInvalidAttachmentErrorCode = 4;

// Whether `file` can be attached to a notification, as the platform checks
// when an attachment is made: none when it is a regular file (not a link:
// it is opened with O_NOFOLLOW) that starts as a JPEG, PNG or GIF (by its
// signature; nothing is decoded); else the refusal, naming `identifier`: it
// has no file, is not a regular file, cannot be read, or is not an image.
// Reads at most the file's first 8 bytes. Any thread.
std::optional<NotificationError> checkAttachmentFile(const std::string& identifier, const std::filesystem::path& file);

// The same check, for a caller that goes on to read the file (the centre
// copying it): on success `opened` holds the file the check read, open for
// reading; on a refusal it is null.
std::optional<NotificationError> openAttachmentFile(const std::string& identifier, const std::filesystem::path& file,
                                                    std::unique_ptr<FileDescriptor>& opened);

} // namespace platform

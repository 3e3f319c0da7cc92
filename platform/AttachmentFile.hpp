#pragma once

#include "platform/NotificationCenter.hpp"

#include <filesystem>
#include <optional>

namespace platform {

// The code of an attachment the platform refuses.
inline constexpr int kInvalidAttachmentErrorCode = 4;

// Whether `file` can be attached to a notification, as the platform checks
// when an attachment is made: none when it is a regular file (not a link)
// that starts as a JPEG, PNG or GIF; else the refusal, naming `identifier`.
// Reads at most the file's first 8 bytes. Any thread.
std::optional<NotificationError> checkAttachmentFile(const std::string& identifier, const std::filesystem::path& file);

} // namespace platform

/*
 * Both calls ignore their arguments and answer no error, so every request succeeds and changes
 * nothing.
 */
#include "platform/linux/LinuxAudioSession.hpp"

namespace platform::linuxos {

std::optional<AudioSessionError> LinuxAudioSession::setActive(bool) {
    return std::nullopt;
}

std::optional<AudioSessionError> LinuxAudioSession::setCategory(AudioSessionCategory, AudioSessionMode,
                                                                AudioSessionCategoryOptions) {
    return std::nullopt;
}

} // namespace platform::linuxos

#pragma once

#include "platform/AudioSession.hpp"

namespace platform::linuxos {

// The audio session of a Linux process: the sound server mixes every
// program's sound, so there is nothing to prepare. Every call succeeds and
// changes nothing. Thread-safe.
class LinuxAudioSession final : public AudioSession {
public:
    std::optional<AudioSessionError> setActive(bool active) override;
    std::optional<AudioSessionError> setCategory(AudioSessionCategory category, AudioSessionMode mode,
                                                 AudioSessionCategoryOptions options) override;
};

} // namespace platform::linuxos

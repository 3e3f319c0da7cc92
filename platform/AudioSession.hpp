#pragma once

#include <optional>
#include <string>

namespace platform {

// Why an audio-session call failed.
struct AudioSessionError {
    int code = 0;
    std::string localizedDescription;

    // "<description> (code <code>)": the text form written in log lines.
    std::string text() const { return localizedDescription + " (code " + std::to_string(code) + ")"; }
    bool operator==(const AudioSessionError&) const = default;
};

// What the application's sound is for. Speech is played back.
enum class AudioSessionCategory { playback };
// How the category's sound is tuned.
enum class AudioSessionMode { standard };
struct AudioSessionCategoryOptions {
    // Other applications' sound keeps playing beside the application's own.
    bool mixWithOthers = false;
    bool operator==(const AudioSessionCategoryOptions&) const = default;
};

// The application's share of the device's sound: its category, its mode and
// whether it is active. Each call answers none on success or the error that
// stopped it, and leaves the session as it was on failure. Thread-safe.
class AudioSession {
public:
    virtual ~AudioSession() = default;
    // Activates (true) or deactivates (false) the session.
    virtual std::optional<AudioSessionError> setActive(bool active) = 0;
    virtual std::optional<AudioSessionError> setCategory(AudioSessionCategory category, AudioSessionMode mode,
                                                         AudioSessionCategoryOptions options) = 0;
};

} // namespace platform

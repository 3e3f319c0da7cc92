#pragma once

#include <string>

namespace orvane {

// Whether local notifications play a sound, and which: read once from the
// library's own property list ("notificationSoundAuthorized",
// "notificationSoundFile"). Without the list: no sound, no file name. An
// entry that is missing or of another kind reads as false, or as "".
class SoundNotificationParameter {
public:
    static constexpr const char* kBundle = "OrvaneActions";
    static constexpr const char* KEY_AUTHORIZED = "notificationSoundAuthorized";
    static constexpr const char* KEY_FILE = "notificationSoundFile";

    SoundNotificationParameter();

    bool authorized() const { return authorized_; }
    // The name of the sound resource.
    const std::string& file() const { return file_; }

private:
    bool authorized_ = false;
    std::string file_;
};

} // namespace orvane

/*
 * Fills the sound settings once, at construction, from the library's property list. Any entry that
 * cannot be read leaves its field at the default (false, or an empty name), and a debug line
 * records what was loaded.
 */
#include "OrvaneActions/notification/updater/SoundNotificationParameter.hpp"

#include "OrvaneCommon/FileUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/notification/updater/SoundNotificationParameter";

} // namespace

SoundNotificationParameter::SoundNotificationParameter() {
    const auto plist = FileUtils::loadPlist(kBundle);
    if (!plist) {
        GlobalLogger::shared().debug([] { return LogItems{"SoundNotification - can't find plist"}; }, kLogSource,
                                     "init()", __LINE__);
        return;
    }
    // Each key is checked for presence and kind on its own, so a sound flag of the wrong kind does
    // not stop the file name from loading.
    if (const auto found = plist->find(KEY_AUTHORIZED); found != plist->end() && found->is_boolean()) {
        authorized_ = found->get<bool>();
    }
    if (const auto found = plist->find(KEY_FILE); found != plist->end() && found->is_string()) {
        file_ = found->get<std::string>();
    }
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{"SoundNotification - load from plist authorized: ", authorized_ ? "true" : "false",
                            " - file: ", file_};
        },
        kLogSource, "init()", __LINE__);
}

} // namespace orvane

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::linuxos::sysfs {

// The text of a sysfs attribute without its trailing blanks; none when it
// cannot be read (missing, not a regular file, larger than any attribute).
std::optional<std::string> readAttribute(const std::filesystem::path& file);

// The attribute read as a decimal integer; none when it is not one.
std::optional<long> readNumber(const std::filesystem::path& file);

// The entries of `folder` sorted by name; empty when it cannot be listed.
std::vector<std::filesystem::path> entries(const std::filesystem::path& folder);

// Whether the rfkill radio of folder `radio` is blocked ("soft" or "hard" is
// 1); none when the folder holds neither attribute (it is no radio).
std::optional<bool> radioBlocked(const std::filesystem::path& radio);

// The radios of <sysfsRoot>/class/rfkill whose "type" is `type` ("wlan",
// "bluetooth").
std::vector<std::filesystem::path> radiosOfType(const std::filesystem::path& sysfsRoot, const std::string& type);

} // namespace platform::linuxos::sysfs

#pragma once

#include "platform/KeyValueStore.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Whole-file reads and writes of the kit's own files, and the property lists
// shipped in a library's bundle.
//
// File names are plain names inside a folder: an empty name, ".", "..", or a
// name holding '/' or a NUL character is refused (one error is logged, the
// operation answers its failure value). The folder defaults to the
// application-support directory of the installed platform's Files; without
// Files every operation fails with one error.
//
// Every operation may be called from any thread; two writers of the same file
// race as whole files (the last rename wins), never as halves.
class FileUtils {
public:
    FileUtils() = delete;

    // The largest file read: 32 MiB. A larger file, or anything that is not
    // a regular file (a folder, a FIFO, a device), reads as unreadable (one
    // error or warning) without being read whole or waited for.
    static constexpr std::size_t kMaxFileSize = 32u << 20;

    // Whether `name` names a file directly inside a folder: not empty, not
    // "." or "..", and holding no '/' and no NUL character.
    static bool isPlainFileName(const std::string& name);

    // Replaces the file by `data` with platform::writeFileAtomically through
    // the installed platform's Files (in a given folder too): a temporary
    // file in the same folder, mode 0600, flushed and renamed over the file,
    // then the folder flushed, so a crash or a power cut leaves the old file
    // or the new one. Creates the folder when needed. Answers false (one
    // error logged, no temporary left) when anything fails: the old file is
    // untouched, except when only the final flush of the folder failed (the
    // new content is then in place, but not yet safe from a power cut).
    static bool saveToFileSync(const std::string& fileName, const platform::Bytes& data,
                               const std::filesystem::path& folder = {});
    static bool saveToFileSync(const std::string& fileName, const std::string& text,
                               const std::filesystem::path& folder = {});

    // The whole file. None when it does not exist (silently) or cannot be
    // read (one error).
    static std::optional<platform::Bytes> loadFromFileSync(const std::string& fileName,
                                                           const std::filesystem::path& folder = {});
    static std::optional<std::string> loadTextFromFileSync(const std::string& fileName,
                                                           const std::filesystem::path& folder = {});

    // True when a regular file of that name is in the folder.
    static bool fileExists(const std::string& fileName, const std::filesystem::path& folder = {});
    // Deletes the regular file. True when it was deleted; false when there was
    // none (silently) or it could not be deleted (one error).
    static bool deleteFile(const std::string& fileName, const std::filesystem::path& folder = {});

    // The dictionary of the property list `name` + ".plist" in the resource
    // folder of bundle `bundle` (platform::Files::bundleResourceDirectory), as
    // a JSON object: Booleans, integers, reals, strings, arrays and
    // dictionaries map to their JSON kinds, data to JSON binary values and
    // dates to seconds since 1970, identifiers to integers. None, with one
    // warning, when the file is missing, unreadable, not a property list or
    // not a dictionary. An entry whose key or text is not valid UTF-8 or holds
    // a NUL character is left out, with one warning.
    static std::optional<nlohmann::json> loadPlist(const std::string& bundle, const std::string& name);
    // What loadPlist answers for a file of content `content`, named `source`
    // in warnings.
    static std::optional<nlohmann::json> plistFromContent(std::string_view content, const std::string& source);
    // The bundle's own property list, "Info.plist".
    static std::optional<nlohmann::json> loadPlist(const std::string& bundle);
};

} // namespace orvane

/*
 * Resolves a plain file name against a given folder or the platform's application-support
 * directory, then reads, writes, checks or deletes that one file, logging each refusal or failure
 * once through the shared logger. Every public file operation goes through resolve() first, so the
 * name check and the missing-Files error live in one place; the two save overloads and the two
 * load overloads funnel into save() and load(). Property lists take their own path: loadPlist
 * builds a bundle resource path and reads it with the same size cap, and plistFromContent decodes
 * it and turns the dictionary tree into JSON through toJson().
 */
#include "OrvaneCommon/FileUtils.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/AtomicFile.hpp"
#include "platform/FileRead.hpp"
#include "platform/Files.hpp"
#include "platform/Platform.hpp"
#include "platform/PropertyListCodec.hpp"

namespace orvane {
namespace {

constexpr const char* kLogSource = "common/OrvaneCommon/FileUtils";

// Error lines are never dropped by level, so the message is built before the call and the lambda
// only hands it over by reference.
void logError(const std::string& message, const char* function, int line) {
    GlobalLogger::shared().error([&] { return LogItems{message}; }, kLogSource, function, line);
}

// The path of `fileName` in `folder` (application support when empty), or
// none with one error logged.
std::optional<std::filesystem::path> resolve(const std::string& fileName, const std::filesystem::path& folder,
                                             const char* function, int line) {
    // Checked before the folder is looked at, so "../x" or "a/b" is refused even when an explicit
    // folder is given.
    if (!FileUtils::isPlainFileName(fileName)) {
        logError("FileUtils - refused file name \"" + fileName + "\": not a plain file name", function, line);
        return std::nullopt;
    }
    // An explicit folder needs no platform services; only the default folder needs Files.
    if (!folder.empty()) return folder / fileName;
    auto services = platform::services();
    if (!services || !services->files) {
        logError("FileUtils - no application folders on this platform", function, line);
        return std::nullopt;
    }
    return services->files->applicationSupportDirectory() / fileName;
}

// A warning of the property-list reader; `message` builds its text, called
// only when warnings are written.
template <typename Message>
void warnPlist(Message&& message, int line) {
    // The lambda calls message() only when warnings are enabled, so a dropped warning builds no
    // path text; every warning names loadPlist(_:), including those raised from plistFromContent.
    GlobalLogger::shared().warning([&] { return LogItems{"FileUtils - " + message()}; }, kLogSource, "loadPlist(_:)",
                                   line);
}

// Shared by both saveToFileSync overloads through a pointer and a length, so bytes and text are
// written the same way; it answers false after logging exactly one error.
bool save(const std::string& fileName, const char* data, std::size_t size, const std::filesystem::path& folder) {
    static constexpr const char* function = "saveToFileSync(fileName:data:)";
    auto path = resolve(fileName, folder, function, __LINE__);
    if (!path) return false;
    // The platform's Files performs the steps of the write, also in a given folder.
    auto files = platform::services()->files;
    if (!files) {
        logError("FileUtils - no files service on this platform to write " + path->string(), function, __LINE__);
        return false;
    }
    // The failed status supplies its own text after the path, as in "FileUtils - /dir/a.json
    // <status message>".
    if (auto status = platform::writeFileAtomically(*files, *path, data, size); !status.ok()) {
        logError("FileUtils - " + path->string() + " " + status.message(), function, __LINE__);
        return false;
    }
    return true;
}

// Turns the three read outcomes into an optional: the content when read, none silently when
// missing, and none with one error when refused.
std::optional<std::string> load(const std::string& fileName, const std::filesystem::path& folder) {
    static constexpr const char* function = "loadFromFileSync(fileName:)";
    auto path = resolve(fileName, folder, function, __LINE__);
    if (!path) return std::nullopt;
    // The cap bounds memory: a file over kMaxFileSize (32 MiB) is refused rather than read whole.
    platform::FileRead read = platform::readRegularFile(*path, FileUtils::kMaxFileSize);
    switch (read.outcome) {
    case platform::FileRead::Outcome::read: return std::move(read.content);
    case platform::FileRead::Outcome::missing: return std::nullopt;
    // Breaking out leads to the shared error below, so only the refused outcome reaches the log.
    case platform::FileRead::Outcome::refused: break;
    }
    logError("FileUtils - " + path->string() + " " + read.reason, function, __LINE__);
    return std::nullopt;
}

// The JSON form of a property-list node: data become JSON binary values and
// dates seconds since 1970.
nlohmann::json toJson(const platform::PropertyList& node) {
    // std::visit needs one overload for each alternative of the property-list value, and each
    // answers the matching JSON kind.
    struct Visitor {
        nlohmann::json operator()(bool v) const { return v; }
        nlohmann::json operator()(std::int64_t v) const { return v; }
        nlohmann::json operator()(double v) const { return v; }
        nlohmann::json operator()(const std::string& v) const { return v; }
        nlohmann::json operator()(const platform::Bytes& v) const { return nlohmann::json::binary(v); }
        nlohmann::json operator()(const platform::PropertyList::Date& v) const { return v.secondsSince1970(); }
        // An identifier loses its kind and becomes a plain integer.
        nlohmann::json operator()(const platform::PropertyList::Uid& v) const { return v.value; }
        nlohmann::json operator()(const platform::PropertyList::Array& v) const {
            nlohmann::json out = nlohmann::json::array();
            // Each element is converted by a recursive toJson call, keeping the array's order.
            for (const auto& item : v) out.push_back(toJson(item));
            return out;
        }
        nlohmann::json operator()(const platform::PropertyList::Dictionary& v) const {
            nlohmann::json out = nlohmann::json::object();
            // nlohmann::json objects keep their keys sorted, so the property list's key order is
            // not kept.
            for (const auto& [key, item] : v) out[key] = toJson(item);
            return out;
        }
    };
    return std::visit(Visitor{}, node.value);
}

} // namespace

// Refuses anything that would name the folder itself, its parent or a path below it, or that C
// file calls would end at a NUL: "a.txt" passes, while "sub/a.txt" and ".." fail.
bool FileUtils::isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool FileUtils::saveToFileSync(const std::string& fileName, const platform::Bytes& data,
                               const std::filesystem::path& folder) {
    // The bytes are only viewed as chars so that they can share save(); this cast copies nothing.
    return save(fileName, reinterpret_cast<const char*>(data.data()), data.size(), folder);
}

bool FileUtils::saveToFileSync(const std::string& fileName, const std::string& text,
                               const std::filesystem::path& folder) {
    return save(fileName, text.data(), text.size(), folder);
}

std::optional<platform::Bytes> FileUtils::loadFromFileSync(const std::string& fileName,
                                                           const std::filesystem::path& folder) {
    // Read as text first, then copied into Bytes; missing and refused files both give none.
    auto data = load(fileName, folder);
    if (!data) return std::nullopt;
    return platform::Bytes(data->begin(), data->end());
}

std::optional<std::string> FileUtils::loadTextFromFileSync(const std::string& fileName,
                                                           const std::filesystem::path& folder) {
    return load(fileName, folder);
}

bool FileUtils::fileExists(const std::string& fileName, const std::filesystem::path& folder) {
    auto path = resolve(fileName, folder, "fileExists(fileName:)", __LINE__);
    if (!path) return false;
    std::error_code ec;
    // The error_code overload cannot throw, so a path that cannot be checked counts as absent;
    // is_regular_file follows links, so a link to a regular file counts.
    return std::filesystem::is_regular_file(*path, ec);
}

bool FileUtils::deleteFile(const std::string& fileName, const std::filesystem::path& folder) {
    static constexpr const char* function = "deleteFile(fileName:)";
    auto path = resolve(fileName, folder, function, __LINE__);
    if (!path) return false;
    std::error_code ec;
    // symlink_status does not follow a link, so a link itself is deleted rather than its target,
    // and a folder is refused before remove() could delete it if it were empty.
    auto status = std::filesystem::symlink_status(*path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return false;
    if (status.type() == std::filesystem::file_type::directory) {
        logError("FileUtils - " + path->string() + " is a folder, not a file", function, __LINE__);
        return false;
    }
    // Either a false answer or a set error code counts as a failure and is logged once.
    if (!std::filesystem::remove(*path, ec) || ec) {
        logError("FileUtils - " + path->string() + " cannot be deleted: " + ec.message(), function, __LINE__);
        return false;
    }
    return true;
}

std::optional<nlohmann::json> FileUtils::loadPlist(const std::string& bundle, const std::string& name) {
    static constexpr const char* function = "loadPlist(_:)";
    // Both are checked because each becomes a path part: the bundle a folder name, the name a file
    // stem.
    if (!FileUtils::isPlainFileName(bundle) || !FileUtils::isPlainFileName(name)) {
        logError("FileUtils - refused property list \"" + name + "\" of bundle \"" + bundle + "\"", function, __LINE__);
        return std::nullopt;
    }
    auto services = platform::services();
    if (!services || !services->files) {
        // Here a missing Files is only a warning, unlike in the file operations above.
        warnPlist([&] { return "no bundles on this platform: no property list \"" + name + "\" for " + bundle; },
                  __LINE__);
        return std::nullopt;
    }
    // For example, bundle "Kit" and name "Info" give "<resource folder of Kit>/Info.plist".
    const auto path = services->files->bundleResourceDirectory(bundle) / (name + ".plist");

    const platform::FileRead read = platform::readRegularFile(path, kMaxFileSize);
    switch (read.outcome) {
    case platform::FileRead::Outcome::read: break;
    case platform::FileRead::Outcome::missing:
        warnPlist([&] { return "no property list at " + path.string(); }, __LINE__);
        return std::nullopt;
    case platform::FileRead::Outcome::refused:
        warnPlist([&] { return "property list " + path.string() + " " + read.reason; }, __LINE__);
        return std::nullopt;
    }
    return plistFromContent(read.content, path.string());
}

std::optional<nlohmann::json> FileUtils::plistFromContent(std::string_view content, const std::string& source) {
    // The decoder collects the entries it skips in `dropped` instead of failing the whole file.
    std::vector<std::string> dropped;
    auto root = platform::PropertyListCodec::decode(content, &dropped);
    // A root that is an array or a scalar is refused, so callers only ever receive a JSON object.
    if (!root || !std::holds_alternative<platform::PropertyList::Dictionary>(root->value)) {
        warnPlist([&] { return "property list " + source + " is not a readable dictionary"; }, __LINE__);
        return std::nullopt;
    }
    if (!dropped.empty()) {
        warnPlist(
            [&] {
                // With three dropped entries, the first being "k", this reads: left out "k" and 2
                // more: ...
                return "property list " + source + ": left out \"" + dropped.front() + "\"" +
                       (dropped.size() > 1 ? " and " + std::to_string(dropped.size() - 1) + " more" : std::string()) +
                       ": a key or text that is not valid UTF-8 or holds a NUL character";
            },
            __LINE__);
    }
    return toJson(*root);
}

std::optional<nlohmann::json> FileUtils::loadPlist(const std::string& bundle) {
    return loadPlist(bundle, "Info");
}

} // namespace orvane

#include "OrvaneCommon/FileUtils.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/Files.hpp"
#include "platform/Platform.hpp"
#include "platform/AtomicFile.hpp"
#include "platform/PropertyListCodec.hpp"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>
#include <unistd.h>

namespace orvane {
namespace {

constexpr const char* kLogSource = "common/OrvaneCommon/FileUtils";

void logError(const std::string& message, const char* function, int line) {
    GlobalLogger::shared().error([&] { return LogItems{message}; }, kLogSource, function, line);
}

// The path of `fileName` in `folder` (application support when empty), or
// none with one error logged.
std::optional<std::filesystem::path> resolve(const std::string& fileName, const std::filesystem::path& folder,
                                             const char* function, int line) {
    if (!FileUtils::isPlainFileName(fileName)) {
        logError("FileUtils - refused file name \"" + fileName + "\": not a plain file name", function, line);
        return std::nullopt;
    }
    if (!folder.empty()) return folder / fileName;
    auto services = platform::services();
    if (!services || !services->files) {
        logError("FileUtils - no application folders on this platform", function, line);
        return std::nullopt;
    }
    return services->files->applicationSupportDirectory() / fileName;
}

enum class ReadResult { ok, missing, failed };

// Reads the whole regular file at `path` into `out`; `why` says what failed.
ReadResult readWhole(const std::filesystem::path& path, std::string& out, std::string& why) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return ReadResult::missing;
    if (ec) {
        why = ec.message();
        return ReadResult::failed;
    }
    if (status.type() != std::filesystem::file_type::regular) {
        why = "not a regular file";
        return ReadResult::failed;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot be opened";
        return ReadResult::failed;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = "cannot be read";
        return ReadResult::failed;
    }
    return ReadResult::ok;
}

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
    if (auto status = platform::writeFileAtomically(*files, *path, data, size); !status.ok()) {
        logError("FileUtils - " + path->string() + " " + status.message(), function, __LINE__);
        return false;
    }
    return true;
}

std::optional<std::string> load(const std::string& fileName, const std::filesystem::path& folder) {
    static constexpr const char* function = "loadFromFileSync(fileName:)";
    auto path = resolve(fileName, folder, function, __LINE__);
    if (!path) return std::nullopt;
    std::string data;
    std::string why;
    switch (readWhole(*path, data, why)) {
    case ReadResult::ok: return data;
    case ReadResult::missing: return std::nullopt;
    case ReadResult::failed: break;
    }
    logError("FileUtils - " + path->string() + " " + why, function, __LINE__);
    return std::nullopt;
}

// The JSON form of a property-list node: data become JSON binary values and
// dates seconds since 1970.
nlohmann::json toJson(const platform::PropertyList& node) {
    struct Visitor {
        nlohmann::json operator()(bool v) const { return v; }
        nlohmann::json operator()(std::int64_t v) const { return v; }
        nlohmann::json operator()(double v) const { return v; }
        nlohmann::json operator()(const std::string& v) const { return v; }
        nlohmann::json operator()(const platform::Bytes& v) const { return nlohmann::json::binary(v); }
        nlohmann::json operator()(const platform::PropertyList::Date& v) const { return v.secondsSince1970; }
        nlohmann::json operator()(const platform::PropertyList::Array& v) const {
            nlohmann::json out = nlohmann::json::array();
            for (const auto& item : v) out.push_back(toJson(item));
            return out;
        }
        nlohmann::json operator()(const platform::PropertyList::Dictionary& v) const {
            nlohmann::json out = nlohmann::json::object();
            for (const auto& [key, item] : v) out[key] = toJson(item);
            return out;
        }
    };
    return std::visit(Visitor{}, node.value);
}

} // namespace

bool FileUtils::isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool FileUtils::saveToFileSync(const std::string& fileName, const platform::Bytes& data,
                               const std::filesystem::path& folder) {
    return save(fileName, reinterpret_cast<const char*>(data.data()), data.size(), folder);
}

bool FileUtils::saveToFileSync(const std::string& fileName, const std::string& text,
                               const std::filesystem::path& folder) {
    return save(fileName, text.data(), text.size(), folder);
}

std::optional<platform::Bytes> FileUtils::loadFromFileSync(const std::string& fileName,
                                                           const std::filesystem::path& folder) {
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
    return std::filesystem::is_regular_file(*path, ec);
}

bool FileUtils::deleteFile(const std::string& fileName, const std::filesystem::path& folder) {
    static constexpr const char* function = "deleteFile(fileName:)";
    auto path = resolve(fileName, folder, function, __LINE__);
    if (!path) return false;
    std::error_code ec;
    auto status = std::filesystem::symlink_status(*path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return false;
    if (status.type() == std::filesystem::file_type::directory) {
        logError("FileUtils - " + path->string() + " is a folder, not a file", function, __LINE__);
        return false;
    }
    if (!std::filesystem::remove(*path, ec) || ec) {
        logError("FileUtils - " + path->string() + " cannot be deleted: " + ec.message(), function, __LINE__);
        return false;
    }
    return true;
}

std::optional<nlohmann::json> FileUtils::loadPlist(const std::string& bundle, const std::string& name) {
    static constexpr const char* function = "loadPlist(_:)";
    // Takes a builder of the message, called only when warnings are written.
    auto warn = [&](auto&& message) {
        GlobalLogger::shared().warning([&] { return LogItems{"FileUtils - " + message()}; }, kLogSource, function,
                                       __LINE__);
    };
    if (!FileUtils::isPlainFileName(bundle) || !FileUtils::isPlainFileName(name)) {
        logError("FileUtils - refused property list \"" + name + "\" of bundle \"" + bundle + "\"", function, __LINE__);
        return std::nullopt;
    }
    auto services = platform::services();
    if (!services || !services->files) {
        warn([&] { return "no bundles on this platform: no property list \"" + name + "\" for " + bundle; });
        return std::nullopt;
    }
    const auto path = services->files->bundleResourceDirectory(bundle) / (name + ".plist");

    std::string data;
    std::string why;
    switch (readWhole(path, data, why)) {
    case ReadResult::ok: break;
    case ReadResult::missing: warn([&] { return "no property list at " + path.string(); }); return std::nullopt;
    case ReadResult::failed: warn([&] { return "property list " + path.string() + " " + why; }); return std::nullopt;
    }
    if (data.empty() || data.size() > std::numeric_limits<std::uint32_t>::max()) {
        warn([&] { return "property list " + path.string() + " is empty or too large"; });
        return std::nullopt;
    }
    auto root = platform::PropertyListCodec::decode(data);
    if (!root || !std::holds_alternative<platform::PropertyList::Dictionary>(root->value)) {
        warn([&] { return "property list " + path.string() + " is not a readable dictionary"; });
        return std::nullopt;
    }
    return toJson(*root);
}

std::optional<nlohmann::json> FileUtils::loadPlist(const std::string& bundle) {
    return loadPlist(bundle, "Info");
}

} // namespace orvane

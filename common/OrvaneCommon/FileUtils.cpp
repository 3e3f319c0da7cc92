#include "OrvaneCommon/FileUtils.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/Files.hpp"
#include "platform/Platform.hpp"
#include "platform/AtomicFile.hpp"

#include <plist/plist.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>
#include <unistd.h>

namespace orvane {
namespace {

constexpr const char* kLogSource = "common/OrvaneCommon/FileUtils";
// Seconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr double kPlistDateEpoch = 978307200.0;
// Deeper property lists are refused rather than walked.
constexpr int kMaxPlistDepth = 64;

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
    case ReadResult::ok:
        return data;
    case ReadResult::missing:
        return std::nullopt;
    case ReadResult::failed:
        break;
    }
    logError("FileUtils - " + path->string() + " " + why, function, __LINE__);
    return std::nullopt;
}

// Owns a plist node tree.
struct PlistDeleter {
    void operator()(void* node) const {
        if (node) plist_free(static_cast<plist_t>(node));
    }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

std::string takeText(char* text) {
    std::string value = text ? text : "";
    std::free(text);
    return value;
}

// Converts `node` into `out`; false for a node kind with no JSON form or a
// tree deeper than kMaxPlistDepth.
bool toJson(plist_t node, nlohmann::json& out, int depth) {
    if (depth > kMaxPlistDepth) return false;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        out = value != 0;
        return true;
    }
    case PLIST_UINT: {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        out = static_cast<std::int64_t>(value);
        return true;
    }
    case PLIST_UID: {
        std::uint64_t value = 0;
        plist_get_uid_val(node, &value);
        out = value;
        return true;
    }
    case PLIST_REAL: {
        double value = 0.0;
        plist_get_real_val(node, &value);
        out = value;
        return true;
    }
    case PLIST_STRING: {
        char* text = nullptr;
        plist_get_string_val(node, &text);
        out = takeText(text);
        return true;
    }
    case PLIST_DATE: {
        std::int32_t sec = 0;
        std::int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        out = kPlistDateEpoch + sec + usec / 1e6;
        return true;
    }
    case PLIST_DATA: {
        char* bytes = nullptr;
        std::uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        nlohmann::json::binary_t::container_type value;
        if (bytes) {
            value.assign(reinterpret_cast<const std::uint8_t*>(bytes),
                         reinterpret_cast<const std::uint8_t*>(bytes) + length);
            std::free(bytes);
        }
        out = nlohmann::json::binary(std::move(value));
        return true;
    }
    case PLIST_ARRAY: {
        out = nlohmann::json::array();
        const std::uint32_t size = plist_array_get_size(node);
        for (std::uint32_t i = 0; i < size; ++i) {
            plist_t item = plist_array_get_item(node, i);
            nlohmann::json value;
            if (!item || !toJson(item, value, depth + 1)) return false;
            out.push_back(std::move(value));
        }
        return true;
    }
    case PLIST_DICT: {
        out = nlohmann::json::object();
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter) return true;
        bool ok = true;
        while (ok) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            std::string name = takeText(key);
            if (!item) break;
            nlohmann::json value;
            ok = toJson(item, value, depth + 1);
            if (ok) out[name] = std::move(value);
        }
        std::free(iter);
        return ok;
    }
    default:
        return false;
    }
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
        logError("FileUtils - refused property list \"" + name + "\" of bundle \"" + bundle + "\"", function,
                 __LINE__);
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
    case ReadResult::ok:
        break;
    case ReadResult::missing:
        warn([&] { return "no property list at " + path.string(); });
        return std::nullopt;
    case ReadResult::failed:
        warn([&] { return "property list " + path.string() + " " + why; });
        return std::nullopt;
    }
    if (data.empty() || data.size() > std::numeric_limits<std::uint32_t>::max()) {
        warn([&] { return "property list " + path.string() + " is empty or too large"; });
        return std::nullopt;
    }
    plist_t parsed = nullptr;
    plist_from_memory(data.data(), static_cast<std::uint32_t>(data.size()), &parsed);
    PlistPtr root(parsed);
    nlohmann::json result;
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT || !toJson(root.get(), result, 0)) {
        warn([&] { return "property list " + path.string() + " is not a readable dictionary"; });
        return std::nullopt;
    }
    return result;
}

std::optional<nlohmann::json> FileUtils::loadPlist(const std::string& bundle) {
    return loadPlist(bundle, "Info");
}

} // namespace orvane

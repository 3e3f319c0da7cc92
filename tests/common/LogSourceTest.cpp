// Keeps the kit's log source paths true. A kit file that writes log lines
// names its source path once, in its anonymous namespace:
//   constexpr const char* kLogSource = "<its path from the repository root without extension>";
// and passes kLogSource to each line it writes. A file that writes a line on
// behalf of another file, under that file's path, names that path in a second
// constant kLogSource<Something>, listed in kOnBehalfSources below. A header
// that writes lines takes the source path from its caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef ORVANE_SOURCE_ROOT
#error "ORVANE_SOURCE_ROOT must name the repository root"
#endif

namespace {

namespace fs = std::filesystem;

// The folders of the kit's own sources, from the repository root.
const std::vector<std::string> kKitFolders{"common",          "connection", "provider",  "placedetection",
                                           "beacondetection", "actions",    "analytics", "platform"};

// A source path that a file passes for lines it writes on behalf of another
// file: the file, its constant's name and the path.
struct OnBehalfSource {
    std::string file;
    std::string constant;
    std::string path;
};

// Every second source path of the kit. None today.
const std::vector<OnBehalfSource> kOnBehalfSources{};

// The text of a source file seen two ways, both of the same length: `code`
// without comments, and `bare` without comments and string contents (so that
// punctuation and names inside literals are not read as code).
struct Views {
    std::string code;
    std::string bare;
};

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

Views views(const std::string& text) {
    Views v{text, text};
    auto blank = [&](std::size_t from, std::size_t to, bool keepInCode) {
        for (std::size_t k = from; k < to && k < text.size(); ++k) {
            if (text[k] == '\n') continue;
            v.bare[k] = ' ';
            if (!keepInCode) v.code[k] = ' ';
        }
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '/' && next == '/') {
            const std::size_t end = text.find('\n', i);
            const std::size_t stop = end == std::string::npos ? text.size() : end;
            blank(i, stop, false);
            i = stop;
        } else if (c == '/' && next == '*') {
            const std::size_t end = text.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? text.size() : end + 2;
            blank(i, stop, false);
            i = stop;
        } else if (c == '"' && i > 0 && text[i - 1] == 'R') {
            const std::size_t open = text.find('(', i);
            const std::string close = ")" + text.substr(i + 1, open - i - 1) + "\"";
            const std::size_t end = text.find(close, open);
            const std::size_t stop = end == std::string::npos ? text.size() : end + close.size();
            blank(i + 1, stop - 1, true);
            i = stop;
        } else if (c == '"' || (c == '\'' && (i == 0 || !isNameChar(text[i - 1])))) {
            std::size_t k = i + 1;
            while (k < text.size() && text[k] != c) k += text[k] == '\\' ? 2 : 1;
            blank(i + 1, k, true);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return v;
}

// The position of the bracket that closes the one at `open`, in `bare`.
std::size_t closing(const std::string& bare, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < bare.size(); ++i) {
        if (bare[i] == '(' || bare[i] == '[' || bare[i] == '{') ++depth;
        if (bare[i] == ')' || bare[i] == ']' || bare[i] == '}') {
            if (--depth == 0) return i;
        }
    }
    return bare.size();
}

std::string trimmed(std::string text) {
    const auto blankChar = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blankChar));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), blankChar).base(), text.end());
    return text;
}

// The arguments of the call whose '(' is at `open`, as written in `code`.
std::vector<std::string> arguments(const Views& v, std::size_t open) {
    std::vector<std::string> args;
    const std::size_t close = closing(v.bare, open);
    int depth = 0;
    std::size_t start = open + 1;
    for (std::size_t i = open + 1; i < close; ++i) {
        const char c = v.bare[i];
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') --depth;
        if (c == ',' && depth == 0) {
            args.push_back(trimmed(v.code.substr(start, i - start)));
            start = i + 1;
        }
    }
    args.push_back(trimmed(v.code.substr(start, close - start)));
    return args;
}

int lineOf(const std::string& text, std::size_t position) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(position), '\n'));
}

struct Scan {
    bool logs = false;
    std::vector<std::string> problems;
};

// Checks one kit file, named by its path from the repository root.
Scan scanFile(const std::string& path, const std::string& text, const std::vector<OnBehalfSource>& onBehalf) {
    Scan scan;
    const Views v = views(text);
    const std::string ext = fs::path(path).extension().string();
    const bool header = ext == ".hpp" || ext == ".h";
    const std::string ownSource = (fs::path(path).parent_path() / fs::path(path).stem()).generic_string();
    auto problem = [&](std::size_t position, const std::string& what) {
        scan.problems.push_back(path + ":" + std::to_string(lineOf(text, position)) + ": " + what);
    };

    // Anonymous namespaces, as [begin, end) ranges.
    std::vector<std::pair<std::size_t, std::size_t>> anonymous;
    static const std::regex anonymousNamespace(R"(\bnamespace\s*\{)");
    for (std::sregex_iterator it(v.bare.begin(), v.bare.end(), anonymousNamespace), end; it != end; ++it) {
        const std::size_t open = static_cast<std::size_t>(it->position()) + static_cast<std::size_t>(it->length()) - 1;
        anonymous.emplace_back(open, closing(v.bare, open));
    }

    // Source path constants: name -> value.
    std::vector<std::pair<std::string, std::string>> constants;
    static const std::regex definition(
        R"re(constexpr\s+const\s+char\s*\*\s*(kLogSource\w*)\s*=\s*"((?:[^"\\]|\\.)*)"\s*;)re");
    for (std::sregex_iterator it(v.code.begin(), v.code.end(), definition), end; it != end; ++it) {
        const auto position = static_cast<std::size_t>(it->position());
        const std::string name = (*it)[1];
        const std::string value = (*it)[2];
        constants.emplace_back(name, value);
        if (header) {
            problem(position, "a header defines " + name + ": it takes the source path from its caller");
            continue;
        }
        const bool inAnonymous = std::any_of(anonymous.begin(), anonymous.end(), [&](const auto& range) {
            return position > range.first && position < range.second;
        });
        if (!inAnonymous) problem(position, name + " is not in the file's anonymous namespace");
        if (name == "kLogSource") {
            if (value != ownSource) problem(position, "kLogSource is \"" + value + "\", the file is \"" + ownSource + "\"");
            continue;
        }
        const bool listed = std::any_of(onBehalf.begin(), onBehalf.end(), [&](const OnBehalfSource& entry) {
            return entry.file == path && entry.constant == name && entry.path == value;
        });
        if (!listed) problem(position, name + " = \"" + value + "\" is not a listed on-behalf source path");
    }
    const auto named = [&](const std::string& name) {
        return std::count_if(constants.begin(), constants.end(), [&](const auto& c) { return c.first == name; });
    };
    if (named("kLogSource") > 1) problem(0, "kLogSource is defined more than once");

    // Uses of the logger: a line, a setting, or the logger held under a name.
    static const std::regex use(R"(GlobalLogger\s*::\s*shared\s*\(\s*\)\s*(\{|\.\s*(\w+)\s*\()?)");
    for (std::sregex_iterator it(v.bare.begin(), v.bare.end(), use), end; it != end; ++it) {
        const auto position = static_cast<std::size_t>(it->position());
        if ((*it)[1] == "{") continue; // the logger's own definition
        const std::string member = (*it)[2];
        if (member.empty()) {
            problem(position, "holds the logger under a name: write GlobalLogger::shared().debug/warning/error(...)");
            continue;
        }
        if (member != "debug" && member != "warning" && member != "error") continue;
        scan.logs = true;
        const auto args = arguments(v, static_cast<std::size_t>(it->position() + it->length()) - 1);
        const std::string file = args.size() == 4 ? args[1] : std::string();
        if (header) {
            static const std::regex parameter(R"([A-Za-z_]\w*)");
            if (!std::regex_match(file, parameter) || file.rfind("kLogSource", 0) == 0) {
                problem(position, "a header passes " + file + " as the source path: take it from the caller");
            }
            continue;
        }
        if (file.rfind("kLogSource", 0) != 0 || named(file) == 0) {
            problem(position, "passes " + (file.empty() ? std::string("no source path") : file) +
                                  " as the source path: pass kLogSource");
        }
    }
    if (!header && scan.logs && named("kLogSource") == 0) {
        problem(0, "writes log lines but does not define kLogSource = \"" + ownSource + "\"");
    }
    return scan;
}

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct FixtureCase {
    const char* name;
    const char* path;
    const char* text;
    const char* expected; // a problem containing this text, or "" for none
};

const std::vector<OnBehalfSource> kFixtureOnBehalf{
    {"provider/OrvaneProvider/Good.cpp", "kLogSourceOfSorter", "provider/OrvaneProvider/Sorter"}};

const FixtureCase kFixtureCases[] = {
    {"a line with kLogSource", "provider/OrvaneProvider/Good.cpp", R"cpp(
namespace orvane {
namespace {
constexpr const char* kLogSource = "provider/OrvaneProvider/Good";
} // namespace
void f(int id) {
    GlobalLogger::shared().debug([&] { return LogItems{"a, b (", std::to_string(id)}; }, kLogSource, "f()", __LINE__);
}
})cpp",
     ""},
    {"a listed line on behalf of another file", "provider/OrvaneProvider/Good.cpp", R"cpp(
namespace {
constexpr const char* kLogSource = "provider/OrvaneProvider/Good";
constexpr const char* kLogSourceOfSorter = "provider/OrvaneProvider/Sorter";
}
void f() { GlobalLogger::shared().warning([] { return LogItems{"x"}; }, kLogSourceOfSorter, "f()", 3); })cpp",
     ""},
    {"settings and comments only", "common/OrvaneCommon/Setup.cpp", R"cpp(
// GlobalLogger::shared().debug([] { return LogItems{"x"}; }, "elsewhere", "f()", 1);
GlobalLogger& GlobalLogger::shared() { static GlobalLogger logger; return logger; }
void g() { GlobalLogger::shared().setMinimumLevel(LogLevel::debug); auto s = "GlobalLogger::shared();"; })cpp",
     ""},
    {"a header taking the caller's path", "common/OrvaneCommon/Reader.hpp", R"cpp(
template <typename P> void read(std::string_view file) {
    GlobalLogger::shared().warning([&] { return LogItems{"refused"}; }, file, "read()", 1);
})cpp",
     ""},
    {"kLogSource of another path", "provider/OrvaneProvider/Moved.cpp", R"cpp(
namespace { constexpr const char* kLogSource = "provider/OrvaneProvider/Old"; }
void f() { GlobalLogger::shared().debug([] { return LogItems{"x"}; }, kLogSource, "f()", 1); })cpp",
     "kLogSource is \"provider/OrvaneProvider/Old\", the file is \"provider/OrvaneProvider/Moved\""},
    {"a line without kLogSource", "beacondetection/OrvaneBeaconDetection/Old.cpp", R"cpp(
namespace { constexpr const char* kFile = "beacondetection/OrvaneBeaconDetection/Old"; }
void f() { GlobalLogger::shared().error([] { return LogItems{"x"}; }, kFile, "f()", 1); })cpp",
     "does not define kLogSource"},
    {"a bare path beside kLogSource", "provider/OrvaneProvider/Bare.cpp", R"cpp(
namespace { constexpr const char* kLogSource = "provider/OrvaneProvider/Bare"; }
void f() { GlobalLogger::shared().debug([] { return LogItems{"x"}; }, "provider/OrvaneProvider/Bare", "f()", 1); })cpp",
     "passes \"provider/OrvaneProvider/Bare\" as the source path"},
    {"kLogSource outside the anonymous namespace", "provider/OrvaneProvider/Open.cpp", R"cpp(
namespace orvane {
constexpr const char* kLogSource = "provider/OrvaneProvider/Open";
void f() { GlobalLogger::shared().debug([] { return LogItems{"x"}; }, kLogSource, "f()", 1); }
})cpp",
     "kLogSource is not in the file's anonymous namespace"},
    {"the logger held under a name", "provider/OrvaneProvider/Held.cpp", R"cpp(
namespace { constexpr const char* kLogSource = "provider/OrvaneProvider/Held"; }
void f() { auto& logger = GlobalLogger::shared(); logger.debug([] { return LogItems{"x"}; }, kLogSource, "f()", 1); })cpp",
     "holds the logger under a name"},
    {"an unlisted second path", "provider/OrvaneProvider/Good.cpp", R"cpp(
namespace {
constexpr const char* kLogSource = "provider/OrvaneProvider/Good";
constexpr const char* kLogSourceOfMerger = "placedetection/OrvaneDetection/Merger";
}
void f() { GlobalLogger::shared().debug([] { return LogItems{"x"}; }, kLogSourceOfMerger, "f()", 1); })cpp",
     "kLogSourceOfMerger = \"placedetection/OrvaneDetection/Merger\" is not a listed on-behalf source path"},
    {"a header with its own path", "common/OrvaneCommon/Reader.hpp", R"cpp(
inline void read() { GlobalLogger::shared().warning([] { return LogItems{"x"}; }, "common/OrvaneCommon/Reader", "read()", 1); })cpp",
     "a header passes \"common/OrvaneCommon/Reader\" as the source path"},
};

TEST(LogSourceTest, TheRulesCatchEachKindOfFault) {
    for (const auto& c : kFixtureCases) {
        SCOPED_TRACE(c.name);
        const Scan scan = scanFile(c.path, c.text, kFixtureOnBehalf);
        if (std::string(c.expected).empty()) {
            EXPECT_TRUE(scan.problems.empty()) << ::testing::PrintToString(scan.problems);
        } else {
            const bool found = std::any_of(scan.problems.begin(), scan.problems.end(), [&](const std::string& p) {
                return p.find(c.expected) != std::string::npos;
            });
            EXPECT_TRUE(found) << ::testing::PrintToString(scan.problems);
        }
    }
}

TEST(LogSourceTest, EveryKitFileThatLogsNamesItsOwnPath) {
    const fs::path root(ORVANE_SOURCE_ROOT);
    std::vector<std::string> problems;
    std::set<std::string> logging;
    for (const auto& folder : kKitFolders) {
        ASSERT_TRUE(fs::is_directory(root / folder)) << folder;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h")) continue;
            const std::string path = fs::relative(entry.path(), root).generic_string();
            const Scan scan = scanFile(path, read(entry.path()), kOnBehalfSources);
            problems.insert(problems.end(), scan.problems.begin(), scan.problems.end());
            if (scan.logs) logging.insert(path);
        }
    }
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    // The scan sees the kit's lines at all.
    EXPECT_TRUE(logging.contains("provider/OrvaneProvider/PlaceContentResolver.cpp"))
        << ::testing::PrintToString(logging);
    for (const auto& entry : kOnBehalfSources) {
        EXPECT_TRUE(logging.contains(entry.file)) << entry.file << " is listed but writes no line";
    }
}

} // namespace
